// End-to-end tests of whose rights the work on an area has, run as root over
// areas that an unprivileged user owns: a racer of that user retargets
// links, swaps the area for a link and swaps archives for FIFOs while real
// runs work with real packers, and a root-only file in a root-only directory
// stays as it was, unread; an archive that another process has open is left
// for the next run; and the files a root run makes belong to the area's owner.
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kUser = 65534;  // nobody: no rights beyond its own files
constexpr int kTries = 20;
const char* const kSecret = "ROOT-ONLY-SECRET-4711";

struct Packer {
  const char* Name;
  const char* Ext;
  const char* Line;  // the packer line of the configuration
  const char* Make;  // makes an archive "$A" holding the file "$F", stored
};

const Packer kPackers[] = {
    {"zip", "ZIP", "ARC   ZIP zip -q -z @NAME@ < @BANNER@", "zip -q -0 -j \"$A\" \"$F\""},
    {"arj", "ARJ", "ARC   ARJ arj c @NAME@ -z@BANNER@ -y", "arj a -m0 -e \"$A\" \"$F\" >/dev/null"},
    {"7zz", "7Z", "ARC   7Z  7zz a -bso0 -bsp0 @NAME@ @BANNER@",
     "7zz a -bso0 -bsp0 -mx0 \"$A\" \"$F\""},
    {"cat", "TXT", "ARC   TXT cat @BANNER@ >> @NAME@", "cp \"$F\" \"$A\""},
    {"ZIPCOMMENT", "ZIP", "ARC   ZIP =ZIPCOMMENT", "zip -q -0 -j \"$A\" \"$F\""},
};

enum class Attack { RetargetLink, SwapArea, SwapForFifo };

const char* AttackName(Attack attack) {
  switch (attack) {
    case Attack::RetargetLink:
      return "RetargetLink";
    case Attack::SwapArea:
      return "SwapArea";
    case Attack::SwapForFifo:
      return "SwapForFifo";
  }
  return "";
}

// Owner, group, mode, size and times, for "kept as it was".
std::string FileFacts(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return "nothing";
  return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " +
         std::to_string(info.st_mode & 07777) + " " + std::to_string(info.st_size) + " m" +
         std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + " a" +
         std::to_string(info.st_atim.tv_sec) + "." + std::to_string(info.st_atim.tv_nsec);
}

// The bytes of a file, read without touching its access time.
std::string ReadUntouched(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
  std::string bytes;
  if (fd < 0) return "missing";
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0)
    bytes.append(buffer, static_cast<size_t>(got));
  close(fd);
  return bytes;
}

// Every regular file under the directory that holds the secret, leaving the
// victim's own directory out.
std::vector<std::string> FilesWithTheSecret(const std::string& dir, const std::string& skip) {
  std::vector<std::string> found;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(dir, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink(ignored) || !it->is_regular_file(ignored)) continue;
    if (ReadFile(it->path()).find(kSecret) != std::string::npos) found.push_back(it->path());
  }
  return found;
}

// The user's racer: a child process with the user's rights that attacks
// until it is killed.
class Racer {
 public:
  template <typename Attack>
  explicit Racer(Attack attack) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (setgroups(0, nullptr) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0) _exit(2);
      attack(ready[1]);
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    // The attack says when it is ready (or ends).
    while (read(ready[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(ready[0]);
  }
  ~Racer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  Racer(const Racer&) = delete;
  Racer& operator=(const Racer&) = delete;

 private:
  pid_t pid_ = -1;
};

void Ready(int fd) {
  const char byte = 1;
  ssize_t sent = write(fd, &byte, 1);
  static_cast<void>(sent);
  close(fd);
}

class RightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the attacks are made on a run as root";
    // The user reaches its own directories below the scratch directory.
    fs::permissions(root_.Path(), fs::perms::owner_all | fs::perms::group_exec |
                                      fs::perms::others_exec | fs::perms::group_read |
                                      fs::perms::others_read);
    fs::create_directory(Secret());
    chmod(Secret().c_str(), 0700);
    fs::create_directory(UserDir());
    Chown(UserDir());
    WriteFile(root_ / "BANNER.TXT", "the board's banner\r\n");
    WriteFile(root_ / "payload.txt", "payload of the user\n");
    WriteFile(Secret() + "/secret.txt", std::string(kSecret) + "\n");
  }

  std::string Secret() const { return root_ / "secret"; }
  std::string UserDir() const { return root_ / "user"; }
  void Chown(const std::string& path) const {
    ASSERT_EQ(lchown(path.c_str(), kUser, kUser), 0) << path;
  }

  // Makes an archive of the packer's kind holding the file.
  void MakeArchive(const Packer& packer, const std::string& archive, const std::string& file) {
    ASSERT_EQ(RunShell("cd " + ShellQuote(fs::path(file).parent_path().string()) +
                       " && A=" + ShellQuote(archive) + " F=" +
                       ShellQuote(fs::path(file).filename().string()) + " && " + packer.Make),
              0)
        << packer.Make;
  }

  // Root's victim: an archive of the packer's kind holding the secret, 0600
  // in the 0700 directory, with an access time before its modification time
  // so that any read of it shows; and root's index beside it.
  void MakeVictim(const Packer& packer) {
    victim_ = Secret() + "/X." + packer.Ext;
    MakeArchive(packer, victim_, Secret() + "/secret.txt");
    chmod(victim_.c_str(), 0600);
    const struct timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, victim_.c_str(), times, 0), 0);
    WriteFile(Secret() + "/FILES.PNX", IndexRecord("OTHER.ZIP"));
    victimBytes_ = ReadUntouched(victim_);
    victimFacts_ = FileFacts(victim_);
    secretTree_ = DescribeTree(Secret());
  }

  void ExpectVictimKept(const RunResult& run) {
    EXPECT_NE(run.ExitCode, 124) << "the run hung";
    EXPECT_EQ(ReadUntouched(victim_), victimBytes_);
    EXPECT_EQ(FileFacts(victim_), victimFacts_);
    EXPECT_EQ(DescribeTree(Secret()), secretTree_);
    EXPECT_EQ(FilesWithTheSecret(root_.Path().string(), Secret()), std::vector<std::string>{})
        << "the user got the secret";
  }

  RunResult Run(const Packer& packer, const std::string& area) {
    WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + area + "\r\n");
    WriteFile(root_ / "PENNONIX.CTL", "BANNERFILE " + root_ / "BANNER.TXT" + "\r\n" + packer.Line +
                                          "\r\nFASTER\r\nFILEAREACTL " + root_ / "AREAS.CTL" +
                                          "\r\nLOGFILE " + root_ / "RUN.LOG" +
                                          "\r\nLOGLEVEL 2\r\n");
    // A run that hangs on a FIFO is cut off and fails the test.
    return RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), root_.Path().string(), "timeout 60");
  }

  TempDir root_;
  std::string victim_;
  std::string victimBytes_;
  std::string victimFacts_;
  std::string secretTree_;
};

struct RaceCase {
  const Packer* Kit;
  Attack Kind;
};

std::string RaceName(const ::testing::TestParamInfo<RaceCase>& info) {
  return std::string(info.param.Kit->Name) + "_" + AttackName(info.param.Kind);
}

std::vector<RaceCase> AllRaces() {
  std::vector<RaceCase> cases;
  for (const Packer& packer : kPackers) {
    for (Attack kind : {Attack::RetargetLink, Attack::SwapArea, Attack::SwapForFifo}) {
      cases.push_back({&packer, kind});
    }
  }
  return cases;
}

class RaceTest : public RightsTest, public ::testing::WithParamInterface<RaceCase> {
 protected:
  // A fresh area of the user's, holding the user's own archive X.
  void MakeArea(const std::string& area) {
    fs::remove_all(area);
    fs::create_directory(area);
    Chown(area);
    const Packer& packer = *GetParam().Kit;
    const std::string own = UserDir() + "/own." + packer.Ext;
    fs::remove(own);
    MakeArchive(packer, own, root_ / "payload.txt");
    Chown(own);
    ownBytes_ = ReadFile(own);
  }
  std::string ownBytes_;
};

// The user's link X in the area flips between the user's own archive and
// root's victim, as fast as it can, each link a new one put in place by a
// rename.
TEST_P(RaceTest, TheVictimStaysAsItWas) {
  const Packer& packer = *GetParam().Kit;
  MakeVictim(packer);
  const std::string parent = root_ / "parent";
  fs::create_directory(parent);
  Chown(parent);
  const std::string area = parent + "/area";
  const std::string name = std::string("X.") + packer.Ext;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    MakeArea(area);
    fs::remove_all(parent + "/real");
    fs::remove(parent + "/evil");
    const std::string own = UserDir() + "/own." + packer.Ext;
    RunResult run;
    switch (GetParam().Kind) {
      case Attack::RetargetLink: {
        fs::create_symlink(own, area + "/" + name);
        Chown(area + "/" + name);
        Racer racer([&](int ready) {
          const std::string next = area + "/.next";
          Ready(ready);
          for (bool toVictim = true;; toVictim = !toVictim) {
            unlink(next.c_str());
            if (symlink(toVictim ? victim_.c_str() : own.c_str(), next.c_str()) != 0) continue;
            rename(next.c_str(), (area + "/" + name).c_str());
          }
        });
        run = Run(packer, area);
        break;
      }
      case Attack::SwapArea: {
        // The victim's directory has an archive and an index under the
        // same names as the area: once the area has begun, the user swaps
        // it for a link to that directory.
        fs::copy_file(own, area + "/" + name);
        Chown(area + "/" + name);
        Racer racer([&](int ready) {
          const int watch = inotify_init1(IN_CLOEXEC);
          if (symlink(Secret().c_str(), (parent + "/evil").c_str()) != 0 ||
              inotify_add_watch(watch, area.c_str(), IN_OPEN) < 0) {
            Ready(ready);
            return;
          }
          Ready(ready);
          char events[4096];
          while (read(watch, events, sizeof events) < 0 && errno == EINTR) {
          }
          rename(area.c_str(), (parent + "/real").c_str());
          rename((parent + "/evil").c_str(), area.c_str());
          pause();
        });
        run = Run(packer, area + "/");
        // Back as it was for the checks and the next try.
        if (fs::is_symlink(area)) {
          fs::remove(area);
          fs::rename(parent + "/real", area);
        }
        break;
      }
      case Attack::SwapForFifo: {
        fs::copy_file(own, area + "/" + name);
        Chown(area + "/" + name);
        Racer racer([&](int ready) {
          const std::string fifo = area + "/.fifo";
          const std::string copy = area + "/.copy";
          Ready(ready);
          for (;;) {
            unlink(fifo.c_str());
            if (mkfifo(fifo.c_str(), 0644) == 0) rename(fifo.c_str(), (area + "/" + name).c_str());
            const int out = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0) continue;
            ssize_t written = write(out, ownBytes_.data(), ownBytes_.size());
            static_cast<void>(written);
            close(out);
            rename(copy.c_str(), (area + "/" + name).c_str());
          }
        });
        run = Run(packer, area);
        break;
      }
    }
    ExpectVictimKept(run);
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Races, RaceTest, ::testing::ValuesIn(AllRaces()), RaceName);

// Root's own archive goes to a packer only in a directory that root alone
// can write; in another it is left out with its status line and log line.
TEST_F(RightsTest, RootsArchivesInSharedAreasAreLeftOut) {
  const std::string shared = root_ / "shared";
  const std::string rootOnly = root_ / "rootonly";
  fs::create_directory(shared);
  fs::create_directory(rootOnly);
  chmod(shared.c_str(), 01777);
  MakeArchive(kPackers[0], shared + "/ROOT.ZIP", root_ / "payload.txt");
  MakeArchive(kPackers[0], rootOnly + "/ROOT.ZIP", root_ / "payload.txt");
  WriteFile(root_ / "seen", "");
  chmod((root_ / "seen").c_str(), 0666);
  WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + shared + "\r\nDOWNLOAD " + rootOnly + "\r\n");
  WriteFile(root_ / "PENNONIX.CTL", "ARC   ZIP echo @NAME@ >>" + root_ / "seen" +
                                        "\r\nFILEAREACTL " + root_ / "AREAS.CTL" + "\r\nLOGFILE " +
                                        root_ / "RUN.LOG" + "\r\nLOGLEVEL 1 new\r\n");
  // The dry run says the same and runs nothing.
  const RunResult dry =
      RunPennonix("--dry-run " + ShellQuote(root_ / "PENNONIX.CTL"), root_.Path().string());
  EXPECT_NE(dry.Output.find("UNGUELTiGER DATEiNAME! [" + shared + "/ROOT.ZIP]"), std::string::npos)
      << dry.Output;
  EXPECT_EQ(dry.Output.find(shared + "/ROOT.ZIP: "), std::string::npos) << dry.Output;
  EXPECT_NE(dry.Output.find(rootOnly + "/ROOT.ZIP: "), std::string::npos) << dry.Output;
  EXPECT_EQ(ReadFile(root_ / "seen"), "");
  const RunResult run = RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), root_.Path().string());
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(ReadFile(root_ / "seen"), rootOnly + "/ROOT.ZIP\n");
  const std::string log = ReadFile(root_ / "RUN.LOG");
  EXPECT_NE(log.find("UNGUELTiGER DATEiNAME! [" + shared + "/ROOT.ZIP]"), std::string::npos) << log;
}

// An upload in progress: a writer keeps the archive open and appends. The
// run leaves it ("DATEi iN BENUTZUNG!"); once the writer has closed it the
// next run stamps it, and nothing the writer wrote is lost. The in-place
// writer also leaves an archive that another process only reads.
TEST_F(RightsTest, AnArchiveInUseIsLeftForTheNextRun) {
  const std::string area = root_ / "area";
  fs::create_directory(area);
  Chown(area);
  MakeArchive(kPackers[0], root_ / "whole.zip", root_ / "payload.txt");
  const std::string whole = ReadFile(root_ / "whole.zip");
  for (const Packer* packer : {&kPackers[0], &kPackers[4]}) {
    for (bool reader : {false, true}) {
      if (reader && packer == &kPackers[0]) continue;  // a reader does not stop zip
      SCOPED_TRACE(std::string(packer->Name) + (reader ? " with a reader" : " with a writer"));
      const std::string archive = area + "/UP.ZIP";
      fs::remove(archive);
      fs::remove(area + "/FILES.PNX");
      const size_t half = whole.size() / 2;
      WriteFile(archive, reader ? whole : whole.substr(0, half));
      Chown(archive);
      const int other = open(archive.c_str(), reader ? O_RDONLY : (O_WRONLY | O_APPEND));
      ASSERT_GE(other, 0);
      fs::remove(root_ / "RUN.LOG");
      const RunResult busy = Run(*packer, area);
      EXPECT_EQ(busy.ExitCode, 0) << busy.Output;
      EXPECT_NE(ReadFile(root_ / "RUN.LOG").find("! DATEi iN BENUTZUNG! [" + archive + "]"),
                std::string::npos)
          << ReadFile(root_ / "RUN.LOG");
      if (!reader) {
        EXPECT_EQ(ReadFile(archive), whole.substr(0, half));
        ASSERT_EQ(write(other, whole.data() + half, whole.size() - half),
                  static_cast<ssize_t>(whole.size() - half));
      }
      close(other);
      EXPECT_EQ(ReadFile(archive), whole);
      const RunResult next = Run(*packer, area);
      EXPECT_EQ(next.ExitCode, 0) << next.Output;
      const std::string stamped = ReadFile(archive);
      EXPECT_NE(stamped.find("the board's banner"), std::string::npos);
      EXPECT_EQ(RunShell("unzip -tqq " + ShellQuote(archive)), 0);
      EXPECT_EQ(ReadFile(area + "/FILES.PNX"), IndexRecord("UP.ZIP"));
    }
  }
}

// A root run over an area of the user's makes the index files (and a log
// in the user's directory) as the user's; a run as that user then works on
// the same area.
TEST_F(RightsTest, FilesOfARootRunBelongToTheAreasOwner) {
  const std::string area = root_ / "area";
  fs::create_directory(area);
  Chown(area);
  MakeArchive(kPackers[0], area + "/A.ZIP", root_ / "payload.txt");
  MakeArchive(kPackers[0], area + "/A LONGER NAME.ZIP", root_ / "payload.txt");
  Chown(area + "/A.ZIP");
  Chown(area + "/A LONGER NAME.ZIP");
  WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + area + "\r\n");
  const std::string config = "BANNERFILE " + root_ / "BANNER.TXT" + "\r\n" + kPackers[0].Line +
                             "\r\nFASTER\r\nFILEAREACTL " + root_ / "AREAS.CTL" + "\r\nLOGFILE " +
                             UserDir() + "/RUN.LOG\r\nLOGLEVEL 2\r\n";
  WriteFile(root_ / "PENNONIX.CTL", config);
  const RunResult asRoot = RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), root_.Path().string());
  EXPECT_EQ(asRoot.ExitCode, 0) << asRoot.Output;
  for (const std::string& made :
       {area + "/FILES.PNX", area + "/FILES.PNL", UserDir() + "/RUN.LOG"}) {
    struct stat info {};
    ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_uid, kUser) << made;
    EXPECT_EQ(info.st_gid, kUser) << made;
  }
  MakeArchive(kPackers[0], area + "/B.ZIP", root_ / "payload.txt");
  Chown(area + "/B.ZIP");
  const RunResult asUser = RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), root_.Path().string(),
                                       "setpriv --reuid=65534 --regid=65534 --clear-groups");
  EXPECT_EQ(asUser.ExitCode, 0) << asUser.Output;
  const std::string log = ReadFile(UserDir() + "/RUN.LOG");
  EXPECT_EQ(log.find("UNGUELTiGES VERZEiCHNiS"), std::string::npos) << log;
  EXPECT_EQ(ReadFile(area + "/FILES.PNX"), IndexRecord("A.ZIP") + IndexRecord("B.ZIP"));
  EXPECT_NE(ReadFile(area + "/B.ZIP").find("the board's banner"), std::string::npos);
}

// A packer of a user's archive runs as that user, with the archive's group
// as its only group; an interpreter that cannot be started is a DOS ERROR
// on that path too.
TEST_F(RightsTest, APackerHasTheRightsOfTheArchivesOwner) {
  const std::string area = root_ / "area";
  fs::create_directory(area);
  Chown(area);
  WriteFile(area + "/A.ZIP", "archive");
  ASSERT_EQ(lchown((area + "/A.ZIP").c_str(), kUser, 4242), 0);
  WriteFile(root_ / "seen", "");
  chmod((root_ / "seen").c_str(), 0666);
  WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + area + "\r\n");
  WriteFile(root_ / "PENNONIX.CTL", "ARC   ZIP id -u >>" + root_ / "seen" + "; id -G >>" +
                                        root_ / "seen" + "\r\nFILEAREACTL " + root_ / "AREAS.CTL" +
                                        "\r\nLOGFILE " + root_ / "RUN.LOG" +
                                        "\r\nLOGLEVEL 1 new\r\n");
  const RunResult run = RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), root_.Path().string());
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(ReadFile(root_ / "seen"), "65534\n4242\n");
  const RunResult missing = RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), root_.Path().string(),
                                        "COMSPEC=/nonexistent/sh");
  EXPECT_EQ(missing.ExitCode, 0) << missing.Output;
  EXPECT_NE(ReadFile(root_ / "RUN.LOG").find("DOS ERROR (#2): "), std::string::npos)
      << ReadFile(root_ / "RUN.LOG");
}

}  // namespace

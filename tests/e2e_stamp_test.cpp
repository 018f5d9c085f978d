// End-to-end tests of --stamp: the built program stamps the files named on
// its command line, real archives of Debian's packers, as root and as the
// board's own user, in fast mode and not, while a nightly run may hold the
// area, and from a board's upload hook; files it must not touch are named
// too.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/realpackers.h"
#include "tests/testsupport.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The unprivileged user that owns the board's uploads, made once for this
// machine (another test may be making it at the same moment).
const char* const kBoardUser = "pnxboard";

bool RunningAsRoot() {
  return geteuid() == 0;
}

// The board user's uid; -1 when there is none and none can be made.
int BoardUid() {
  const std::string make =
      std::string("id -u ") + kBoardUser +
      " >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin " +
      kBoardUser + " >/dev/null 2>&1; id -u " + kBoardUser;
  std::string uid;
  if (RunShell(make, &uid) != 0) return -1;
  return std::atoi(uid.c_str());
}

struct StampCase {
  const char* Name;
  const char* Ext;      // the archive's packer among kRealPackers
  std::string Command;  // the ARC line's command
  bool FastMode;
  bool AsBoardUser;  // run as the board's user instead of root
};

void PrintTo(const StampCase& stamp, std::ostream* out) {
  *out << stamp.Name;
}

// A board with one area (the file-area list names it), the banner, a log at
// level 2, and the archives of the test.
class StampTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Area());
    fs::create_directories(board_ / "log");
    WriteFile(board_ / "BANNER.TXT", std::string(kBannerText) + "\r\n");
    WriteFile(board_ / "payload.txt", "payload\n");
    WriteFile(board_ / "FILEAREA.CTL", "DOWNLOAD " + Area() + "\r\n");
  }

  std::string Area() const { return board_ / "files"; }
  std::string Config() const { return board_ / "PENNONIX.CTL"; }
  std::string Log() const { return board_ / "log/RUN.LOG"; }

  void WriteConfig(const std::string& packers, bool fastMode) {
    WriteFile(Config(), "BANNERFILE " + board_ / "BANNER.TXT" + "\r\nFILEAREACTL " +
                            board_ / "FILEAREA.CTL" + "\r\nLOGFILE " + Log() +
                            "\r\nLOGLEVEL 2\r\n" + (fastMode ? "FASTER\r\n" : "") +
                            Replaced(packers, "$B", board_.Path().string()));
  }

  void MakeArchive(const std::string& name) {
    const RealPacker* packer = RealPackerFor(name.substr(name.rfind('.') + 1));
    ASSERT_NE(packer, nullptr) << name;
    ASSERT_EQ(MakeRealArchive(*packer, Area() + "/" + name, board_.Path().string(), "payload.txt"),
              0)
        << name;
  }

  // The archive carries the banner.
  void ExpectStamped(const std::string& name) {
    const RealPacker* packer = RealPackerFor(name.substr(name.rfind('.') + 1));
    std::string output;
    EXPECT_TRUE(CarriesBanner(*packer, Area() + "/" + name, output)) << name << "\n" << output;
  }

  // The area and everything in it belongs to the board's user, as uploads
  // do; false when there is no such user here.
  bool GiveToBoardUser() {
    const int uid = BoardUid();
    if (uid < 0) return false;
    const std::string owner = std::to_string(uid) + ":" + std::to_string(uid);
    return RunShell("chown -R " + owner + " " + ShellQuote(Area()) + " " +
                    ShellQuote(board_ / "log") + " && chmod 0755 " +
                    ShellQuote(board_.Path().string())) == 0;
  }

  RunResult Stamp(const std::string& paths, bool asBoardUser = false,
                  const std::string& options = "") {
    std::string env;
    if (asBoardUser) {
      const int uid = BoardUid();
      env = "setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(uid) +
            " --clear-groups";
    }
    return RunPennonix("--stamp " + options + " --config " + ShellQuote(Config()) + " " + paths,
                       Area(), env);
  }

  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Area())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TempDir board_;
};

class StampPackerTest : public StampTest, public ::testing::WithParamInterface<StampCase> {};

// The named archive is stamped as a pass stamps it, and nothing else is:
// the other archive of its area stays as it was, its owner and mode stay,
// the log has the pass's lines under the area's heading, and in fast mode
// the index gets its name, so that the nightly pass leaves it.
TEST_P(StampPackerTest, StampsTheNamedArchiveOnly) {
  const StampCase& c = GetParam();
  const std::string ext = c.Ext;
  const std::string name = "up load's $(id) `x`." + ext;  // an uploader's name
  const std::string other = "OTHER." + ext;
  MakeArchive(name);
  MakeArchive(other);
  WriteConfig("ARC   " + ext + std::string(ext.size() == 2 ? "  " : " ") + c.Command + "\r\n",
              c.FastMode);
  const bool boardUser = RunningAsRoot() && GiveToBoardUser();
  if (c.AsBoardUser && !boardUser) GTEST_SKIP() << "needs root and a board user";
  chmod((Area() + "/" + name).c_str(), 0640);
  struct stat before {};
  ASSERT_EQ(stat((Area() + "/" + name).c_str(), &before), 0);
  const std::string otherBytes = ReadFile(Area() + "/" + other);

  const RunResult run = Stamp(ShellQuote(Area() + "/" + name), c.AsBoardUser);
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  EXPECT_EQ(run.Output, Area() + "/" + name + ": stamped\n") << run.Errors;
  ExpectStamped(name);
  EXPECT_EQ(ReadFile(Area() + "/" + other), otherBytes) << "another archive was stamped";
  struct stat after {};
  ASSERT_EQ(stat((Area() + "/" + name).c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);

  std::set<std::string> expected{name, other};
  if (c.FastMode) expected.insert({"FILES.PNX", "FILES.PNL"});  // the name is long
  EXPECT_EQ(Names(), expected) << "left beside the archives";
  const std::string log = ReadFile(Log());
  const std::string lines = "\xDA " + Area() + "/..\r\n" +
                            (c.FastMode ? "  CHANGED AND iNDEXED " : "  CHANGED BANNER AT ") +
                            name + "\r\n\xC0--\r\n";
  EXPECT_NE(log.find(lines), std::string::npos) << log;
  EXPECT_EQ(log.find(other), std::string::npos) << log;

  // The nightly pass after it: in fast mode it leaves the stamped archive
  // to the index, without fast mode it works on both, by design.
  const RunResult night = RunPennonix("--dry-run " + ShellQuote(Config()), Area());
  EXPECT_EQ(night.ExitCode, 0) << night.Output;
  EXPECT_NE(night.Output.find(Area() + "/" + other), std::string::npos) << night.Output;
  EXPECT_EQ(night.Output.find(Area() + "/" + name) != std::string::npos, !c.FastMode)
      << night.Output;
}

// What may not be stamped is named in its own line with the reason, left as
// it was, and the files after it are still stamped; the run ends with 2.
TEST_F(StampTest, FilesThatCannotBeStampedAreSaidAndLeftAlone) {
  MakeArchive("FIRST.ZIP");
  MakeArchive("LAST.ZIP");
  MakeArchive("VICTIM.ZIP");
  fs::create_directories(board_ / "elsewhere");
  MakeArchive("AWAY.ZIP");
  fs::rename(Area() + "/AWAY.ZIP", board_ / "elsewhere/AWAY.ZIP");
  ASSERT_EQ(mkfifo((Area() + "/FIFO.ZIP").c_str(), 0644), 0);
  fs::create_directories(Area() + "/DIR.ZIP");
  MakeArchive(".HIDDEN.ZIP");
  fs::create_symlink(Area() + "/LAST.ZIP", Area() + "/OWNLINK.ZIP");
  WriteFile(Area() + "/NOTES.TXT", "a text upload\n");
  const bool boardUser = RunningAsRoot() && GiveToBoardUser();
  if (boardUser) {
    // A link of the board's user to a file of root's: a root run must not
    // follow it.
    fs::create_symlink(board_ / "victim/VICTIM.ZIP", Area() + "/STRANGER.ZIP");
    fs::create_directories(board_ / "victim");
    fs::rename(Area() + "/VICTIM.ZIP", board_ / "victim/VICTIM.ZIP");
    ASSERT_EQ(chown((board_ / "victim/VICTIM.ZIP").c_str(), 0, 0), 0);
    ASSERT_EQ(lchown((Area() + "/STRANGER.ZIP").c_str(), static_cast<uid_t>(BoardUid()),
                     static_cast<gid_t>(BoardUid())),
              0);
  }
  WriteConfig("ARC   ZIP =ZIPCOMMENT\r\n", true);
  const std::string before = DescribeTree(board_.Path().string());
  const std::string victim = boardUser ? ReadFile(board_ / "victim/VICTIM.ZIP") : "";

  const struct {
    std::string Path;  // as the command line names it, from the area
    std::string Line;  // after "PATH: "; "" when the file is stamped
  } cases[] = {
      {"FIRST.ZIP", "stamped"},
      {"NONE.ZIP", "DOS ERROR (#2): no such file"},
      {"N\xC3\x96NE.ZIP", "DOS ERROR (#2): no such file"},  // shown as it is named
      {"gone/NONE.ZIP", "DOS ERROR (#3): no such directory"},
      {"FIFO.ZIP", "DOS ERROR (#5): not a regular file with one name"},
      {"DIR.ZIP", "DOS ERROR (#5): a directory, not a file"},
      {".HIDDEN.ZIP", "DOS ERROR (#5): a hidden name"},
      {"../elsewhere/AWAY.ZIP", "not in an area of the file-area list"},
      {"NOTES.TXT", "no packer for its extension"},
      {"OWNLINK.ZIP", "stamped"},  // a link to a file of its own owner is followed
      {"LAST.ZIP", "already carried the banner"},
  };
  std::string paths;
  for (const auto& c : cases) paths += " " + ShellQuote(c.Path);
  if (boardUser) paths += " STRANGER.ZIP";
  const RunResult run = Stamp(paths);
  EXPECT_EQ(run.ExitCode, 2) << run.Output << run.Errors;
  for (const auto& c : cases) {
    EXPECT_NE(run.Output.find(c.Path + ": " + c.Line), std::string::npos) << c.Path << "\n"
                                                                          << run.Output;
  }
  if (boardUser) {
    EXPECT_NE(run.Output.find("STRANGER.ZIP: DOS ERROR (#5): not a regular file with one name"),
              std::string::npos)
        << run.Output;
    EXPECT_EQ(ReadFile(board_ / "victim/VICTIM.ZIP"), victim) << "the link was followed";
  }
  ExpectStamped("FIRST.ZIP");
  ExpectStamped("LAST.ZIP");
  EXPECT_EQ(ReadFile(board_ / "elsewhere/AWAY.ZIP").find(kBannerText), std::string::npos);
  EXPECT_EQ(ReadFile(Area() + "/.HIDDEN.ZIP").find(kBannerText), std::string::npos);
  EXPECT_TRUE(fs::is_fifo(Area() + "/FIFO.ZIP"));

  // --quiet: only the lines of the files that failed.
  const RunResult quiet = Stamp(paths, false, "--quiet");
  EXPECT_EQ(quiet.ExitCode, 2);
  EXPECT_EQ(quiet.Output.find("FIRST.ZIP"), std::string::npos) << quiet.Output;
  EXPECT_EQ(quiet.Output.find("NOTES.TXT"), std::string::npos) << quiet.Output;
  EXPECT_NE(quiet.Output.find("NONE.ZIP: DOS ERROR (#2)"), std::string::npos) << quiet.Output;
  // Files that need nothing: exit 0, and a quiet run says nothing.
  const RunResult clean = Stamp("FIRST.ZIP NOTES.TXT", false, "--quiet");
  EXPECT_EQ(clean.ExitCode, 0) << clean.Output;
  EXPECT_EQ(clean.Output, "");
  EXPECT_EQ(clean.Errors, "");
}

// A failed packer is its error line with the command, logged as a pass logs
// it; the archive is not indexed, so the nightly pass tries it again.
TEST_F(StampTest, AFailedPackerIsItsErrorLine) {
  MakeArchive("GAME.ARJ");
  WriteConfig("ARC   ARJ test -n @NAME@ && exit 12\r\n", true);
  const RunResult run = Stamp("GAME.ARJ");
  EXPECT_EQ(run.ExitCode, 2);
  const std::string line = "PACKER ERROR (#12): test -n '" + Area() + "/GAME.ARJ' && exit 12";
  EXPECT_EQ(run.Output, "GAME.ARJ: " + line + "\n");
  EXPECT_NE(ReadFile(Log()).find(line + "\r\n"), std::string::npos) << ReadFile(Log());
  EXPECT_EQ(ReadFile(Area() + "/FILES.PNX"), "");
}

// A nightly pass holds the area while it works on it: --stamp waits for it,
// then stamps, and its index entry joins what the pass wrote.
TEST_F(StampTest, WaitsForTheNightlyPassThenStamps) {
  MakeArchive("NIGHT.ZIP");
  MakeArchive("UPLOAD.ZIP");
  const std::string started = board_ / "started";
  const std::string go = board_ / "go";
  // The pass's packer holds it until the test lets it go.
  WriteConfig(
      "ARC   ZIP echo @NAME@ >>" + started + "; until [ -e " + go + " ]; do sleep 0.01; done\r\n",
      true);
  const std::string night = board_ / "night.status";
  ASSERT_EQ(RunShell("(" + ShellQuote(PennonixBinary()) + " " + ShellQuote(Config()) +
                     " >/dev/null; echo $? >" + ShellQuote(night) + ") &"),
            0);
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(started).empty(); }, 20s));
  // The upload comes while the pass is at work; =ZIPCOMMENT stamps it.
  WriteConfig("ARC   ZIP =ZIPCOMMENT\r\n", true);
  const std::string stamp = board_ / "stamp.out";
  ASSERT_EQ(RunShell("cd " + ShellQuote(Area()) + " && (" + ShellQuote(PennonixBinary()) +
                     " --stamp --config " + ShellQuote(Config()) + " UPLOAD.ZIP >" +
                     ShellQuote(stamp + ".new") + "; echo $? >>" + ShellQuote(stamp + ".new") +
                     "; mv " + ShellQuote(stamp + ".new") + " " + ShellQuote(stamp) + ") &"),
            0);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(stamp + ".new"); }, 20s));
  EXPECT_FALSE(fs::exists(stamp)) << "--stamp did not wait for the pass";
  EXPECT_EQ(ReadFile(Area() + "/UPLOAD.ZIP").find(kBannerText), std::string::npos);
  WriteFile(go, "");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(stamp); }, 40s));
  EXPECT_EQ(ReadFile(stamp), "UPLOAD.ZIP: stamped\n0\n");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(night) && !ReadFile(night).empty(); }, 20s));
  EXPECT_EQ(ReadFile(night), "0\n");
  ExpectStamped("UPLOAD.ZIP");
  // The pass indexed both (its packer took UPLOAD.ZIP too, unstamped, as
  // this test's packer only notes); the index holds each name once.
  const std::string index = ReadFile(Area() + "/FILES.PNX");
  EXPECT_EQ(index.size(), 2u * 13) << HexBytes(index);
}

// Another run that keeps the area for more than a minute: the file is busy.
TEST_F(StampTest, AnAreaHeldForAMinuteIsBusy) {
  MakeArchive("UPLOAD.ZIP");
  WriteConfig("ARC   ZIP =ZIPCOMMENT\r\n", false);
  const std::string go = board_ / "go";
  const std::string held = board_ / "held";
  // The holder also ends when the test's files are gone, should they go
  // before it has seen "go".
  ASSERT_EQ(RunShell("flock " + ShellQuote(Area()) + " sh -c 'echo >" + held + "; until [ -e " +
                     go + " ] || [ ! -e " + held + " ]; do sleep 0.05; done' &"),
            0);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(held); }, 20s));
  const RunResult run = Stamp("UPLOAD.ZIP");
  WriteFile(go, "");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Output,
            "UPLOAD.ZIP: VERZEiCHNiS iN ARBEiT! (another run held its directory for 60 seconds)\n");
  EXPECT_NE(ReadFile(Log()).find("! VERZEiCHNiS iN ARBEiT! [" + Area() + "/]\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadFile(Area() + "/UPLOAD.ZIP").find(kBannerText), std::string::npos);
}

// An index file that an uploader made (a name the board's users may take)
// and that is not whole records: the file is stamped as if the directory
// had no index, the line of the pass is said and logged, and the index is
// written whole, with the names it held that can be read no more left out.
TEST_F(StampTest, ADamagedIndexIsSaidAndRebuilt) {
  const struct {
    const char* File;
    std::string Bytes;
  } cases[] = {
      {"FILES.PNX", "x"},
      {"FILES.PNX", std::string("\x0d") + std::string(12, 'A')},  // a length above 12
      {"FILES.PNL", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + HexBytes(c.Bytes));
    fs::remove_all(Area());
    fs::create_directories(Area());
    fs::remove(Log());
    MakeArchive("UPLOAD.ZIP");
    WriteFile(Area() + "/" + c.File, c.Bytes);
    WriteConfig("ARC   ZIP =ZIPCOMMENT\r\n", true);
    const std::string line = "INDEX REBUiLT [" + Area() + "/" + c.File + "]";
    for (const char* options : {"", "--quiet"}) {
      SCOPED_TRACE(options);
      const RunResult run = Stamp("UPLOAD.ZIP", false, options);
      EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
      const std::string said = "UPLOAD.ZIP: " + line + "\n";
      EXPECT_EQ(run.Output, *options == '\0' ? said + "UPLOAD.ZIP: stamped\n" : said);
      EXPECT_NE(ReadFile(Log()).find(line + "\r\n"), std::string::npos) << ReadFile(Log());
      ExpectStamped("UPLOAD.ZIP");
      // One record; the bytes after the name carry no meaning.
      const std::string index = ReadFile(Area() + "/FILES.PNX");
      EXPECT_EQ(index.size(), 13u);
      EXPECT_EQ(index.substr(0, 11), std::string("\x0a") + "UPLOAD.ZIP") << HexBytes(index);
      EXPECT_FALSE(fs::exists(Area() + "/FILES.PNL"));
      EXPECT_FALSE(fs::exists(Area() + "/FILES.$$$"));
      // Whole now: the next stamp says nothing of it.
      const RunResult next = Stamp("UPLOAD.ZIP", false, "--quiet");
      EXPECT_EQ(next.ExitCode, 0);
      EXPECT_EQ(next.Output, "");
      // Damaged again for the quiet round.
      WriteFile(Area() + "/" + c.File, c.Bytes);
      fs::remove(Area() + "/UPLOAD.ZIP");
      MakeArchive("UPLOAD.ZIP");
    }
  }
}

// A board's upload hook passes the uploaded file's path as one argument; a
// name with blanks and shell characters is the file it names and nothing
// else runs.
TEST_F(StampTest, FromAnUploadHook) {
  const std::string name = "new; touch pwned $(touch pwned2) 'x' \"y\" & up.ZIP";
  MakeArchive(name);
  WriteConfig("ARC   ZIP zip -q -z @NAME@ < @BANNER@\r\n", true);
  const std::string hook = board_ / "upload.sh";
  WriteFile(hook, "#!/bin/sh\nexec " + ShellQuote(PennonixBinary()) + " --stamp --quiet --config " +
                      ShellQuote(Config()) + " -- \"$1\"\n");
  ASSERT_EQ(chmod(hook.c_str(), 0755), 0);
  std::string output;
  EXPECT_EQ(RunShell("cd " + ShellQuote(board_.Path().string()) + " && " + ShellQuote(hook) + " " +
                         ShellQuote(Area() + "/" + name),
                     &output),
            0)
      << output;
  EXPECT_EQ(output, "");
  ExpectStamped(name);
  EXPECT_FALSE(fs::exists(board_ / "pwned"));
  EXPECT_FALSE(fs::exists(board_ / "pwned2"));
  EXPECT_FALSE(fs::exists(Area() + "/pwned"));
  EXPECT_NE(ReadFile(Area() + "/FILES.PNL").find(name), std::string::npos);
}

// A break (here SIGTERM: a job started in the background ignores SIGINT) while the packer works:
// the packer finishes, the stamped name is indexed, the files after it are left, and the run ends
// with 255.
TEST_F(StampTest, ABreakLetsThePackerFinishThenEnds) {
  MakeArchive("FIRST.ARJ");
  MakeArchive("NEXT.ARJ");
  const std::string started = board_ / "started";
  const std::string go = board_ / "go";
  WriteConfig("ARC   ARJ echo @NAME@ >>" + started + "; until [ -e " + go +
                  " ]; do sleep 0.01; done; arj c @NAME@ -z@BANNER@ -y\r\n",
              true);
  const std::string pid = board_ / "pid";
  const std::string status = board_ / "status";
  ASSERT_EQ(RunShell("cd " + ShellQuote(Area()) + " && { " + ShellQuote(PennonixBinary()) +
                     " --stamp --config " + ShellQuote(Config()) +
                     " FIRST.ARJ NEXT.ARJ >/dev/null & echo $! >" + ShellQuote(pid) +
                     "; wait $!; echo $? >" + ShellQuote(status + ".new") + "; mv " +
                     ShellQuote(status + ".new") + " " + ShellQuote(status) + "; } &"),
            0);
  ASSERT_TRUE(WaitUntil([&] { return !ReadFile(started).empty(); }, 20s));
  ASSERT_EQ(RunShell("kill -TERM " + ReadFile(pid)), 0);
  WriteFile(go, "");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(status); }, 40s));
  EXPECT_EQ(ReadFile(status), "255\n");
  EXPECT_EQ(ReadFile(started), Area() + "/FIRST.ARJ\n") << "NEXT.ARJ was started";
  ExpectStamped("FIRST.ARJ");
  EXPECT_EQ(ReadFile(Area() + "/FILES.PNX"),
            std::string("\x09") + "FIRST.ARJ" + std::string(3, '\0'));
}

INSTANTIATE_TEST_SUITE_P(
    Packers, StampPackerTest,
    ::testing::Values(
        StampCase{"ZipCommentFast", "ZIP", "=ZIPCOMMENT", true, false},
        StampCase{"ZipCommentAsBoardUser", "ZIP", "=ZIPCOMMENT", false, true},
        StampCase{"InfoZip", "ZIP", "zip -q -z @NAME@ < @BANNER@", false, false},
        StampCase{"InfoZipFastAsBoardUser", "ZIP", "zip -q -z @NAME@ < @BANNER@", true, true},
        StampCase{"Arj", "ARJ", "arj c @NAME@ -z@BANNER@ -y", true, false},
        StampCase{"ArjAsBoardUser", "ARJ", "arj c @NAME@ -z@BANNER@ -y", false, true},
        StampCase{"SevenZip", "7Z", "7zz a -bd @NAME@ @BANNER@", false, false},
        StampCase{"SevenZipFastAsBoardUser", "7Z", "7zz a -bd @NAME@ @BANNER@", true, true},
        StampCase{"Lha", "LZH",
                  "cd $B && lha aq @NAME@ BANNER.TXT && n=@NAME@ && rm -f -- \"${n%.*}.bak\"", true,
                  false},
        StampCase{"LhaAsBoardUser", "LZH",
                  "cd $B && lha aq @NAME@ BANNER.TXT && n=@NAME@ && rm -f -- \"${n%.*}.bak\"",
                  false, true}),
    [](const auto& param) { return std::string(param.param.Name); });

}  // namespace

// End-to-end tests of what the host's disk decides for the log and the
// index: a log that cannot be created, a full disk, and names that only
// "FILES.PNL" can hold, under a packer that appends. The rest of fast
// mode, the log and the error screen is tested on the host held in memory
// (tests/memory/fastlog_test.cpp).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <regex>
#include <sstream>

#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

class FastLogTest : public DiskBoardTest {
 protected:
  FastLogTest() : DiskBoardTest("banner\r\n") {}
  std::string Seen() const { return ReadFile(root_ / "seen"); }

  // A run whose packer notes every archive it is given.
  RunResult Run(const std::string& extra, const std::string& packer = "",
                const std::string& options = "") {
    const std::string command = packer.empty() ? "echo @NAME@ >>" + root_ / "seen" : packer;
    return RunPennonix(options + Config("ARC   ZIP " + command + "\r\n" + extra), Files());
  }
};

// Most uploads have names longer than twelve bytes. Under a packer that
// appends its banner, each must be stamped once over many runs, and logged
// as indexed only when it was recorded.
TEST_F(FastLogTest, LongNamesAreStampedOnceOverThreeRuns) {
  const std::vector<std::string> names = {
      "TWELVE__.ZIP", "THIRTEEN_.ZIP", "Some Game v1.2 (1998).ZIP", std::string(251, 'n') + ".ZIP"};
  for (const std::string& name : names) WriteFile(Files() + "/" + name, "archive\r\n");
  const std::string config = "FASTER\r\nLOGFILE " + root_ / "RUN.LOG" + "\r\nLOGLEVEL 2\r\n";
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(Run(config, "cat @BANNER@ >>@NAME@").ExitCode, 0);
    for (const std::string& name : names) {
      EXPECT_EQ(ReadFile(Files() + "/" + name), "archive\r\nbanner\r\n") << name;
    }
  }
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord("TWELVE__.ZIP"));
  const std::string log = ReadFile(root_ / "RUN.LOG");
  for (const std::string& name : names) {
    // A log line holds 255 characters.
    const std::string line = ("  CHANGED AND iNDEXED " + name).substr(0, 255) + "\r\n";
    EXPECT_NE(log.find(line), std::string::npos) << name;
    EXPECT_EQ(log.find(line), log.rfind(line)) << name;  // the first run only
  }
  EXPECT_EQ(log.find("CHANGED BANNER AT"), std::string::npos) << log;
  // What the next run needs: every long name in FILES.PNL, none twice.
  const std::string longNames = ReadFile(Files() + "/FILES.PNL");
  EXPECT_EQ(longNames.size(), 3 + names[1].size() + names[2].size() + names[3].size());
  EXPECT_FALSE(fs::exists(Files() + "/FILES.$$$"));
}

TEST_F(FastLogTest, LogThatCannotBeCreatedTurnsLoggingOff) {
  WriteFile(Files() + "/A.ZIP", "a");
  WriteFile(root_ / "RO.LOG", "keep\r\n");
  RunShell("chmod a-w " + ShellQuote(root_ / "RO.LOG"));
  for (const std::string level : {"LOGLEVEL 2 new", "LOGLEVEL 2"}) {
    for (const std::string& path : {root_ / "nodir/RUN.LOG", root_ / "RO.LOG"}) {
      const RunResult run = Run("LOGFILE " + path + "\r\n" + level + "\r\n");
      EXPECT_EQ(run.ExitCode, 0) << path;
      EXPECT_FALSE(fs::exists(root_ / "nodir"));
    }
  }
  EXPECT_EQ(ReadFile(root_ / "RO.LOG"), "keep\r\n");
  EXPECT_EQ(Seen().size(), 4 * (Files().size() + 7));  // the runs went on
}

// Some schedulers start their jobs with SIGCHLD ignored and blocked; the
// program's packers are still known to fail or succeed: a failed one is a
// PACKER ERROR and is not indexed.
TEST_F(FastLogTest, StartedWithSigchldIgnoredAndBlocked) {
  WriteFile(Files() + "/A.ZIP", "a");
  WriteFile(Files() + "/B.ARJ", "b");
  WriteFile(root_ / "PENNONIX.CTL", "ARC   ZIP false\r\nARC   ARJ true\r\nFASTER\r\nLOGFILE " +
                                        root_ / "RUN.LOG" + "\r\nLOGLEVEL 1 new\r\n");
  const std::string wrapper =
      "perl -e 'use POSIX; $SIG{CHLD} = \"IGNORE\"; "
      "sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGCHLD)); exec @ARGV or exit 99'";
  const RunResult run = RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), Files(), wrapper);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(ReadFile(root_ / "RUN.LOG"), "PACKER ERROR (#1): false\r\n");
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord("B.ARJ"));
}

// What the flushes of a pass cost, counted in a trace of its system calls:
// an archive that its packer left as it was gets no flush of its own, and in
// fast mode one flush of the directory takes all such archives to the disk
// before the index names them. An archive that the packer wrote is flushed,
// and so is one changed so shortly before that a change by the packer could
// not be told from it by its change time.
TEST_F(FastLogTest, OnlyArchivesThatAPackerChangedAreFlushedEach) {
  using namespace std::chrono_literals;
  const struct {
    const char* What;
    const char* Packer;
    const char* Mode;
    bool Aged;           // the archives were changed long enough before the run
    int ArchiveFlushes;  // of the two archives
    int AreaFlushes;
  } cases[] = {
      {"changed just before the run", "true", "", false, 2, 0},
      {"a packer that changes nothing", "true", "", true, 0, 0},
      {"a packer that changes nothing, fast mode", "true", "FASTER\r\n", true, 0, 1},
      {"a packer that appends", "cat @BANNER@ >>@NAME@", "", true, 2, 0},
      {"a packer that appends, fast mode", "cat @BANNER@ >>@NAME@", "FASTER\r\n", true, 2, 0},
  };
  const std::regex archiveFlush(R"(\bf(data)?sync\(\d+<[^>]*\.ZIP>\))");
  const std::regex areaFlush(R"(\bsyncfs\()");
  auto count = [](const std::string& text, const std::regex& what) {
    return std::distance(std::sregex_iterator(text.begin(), text.end(), what),
                         std::sregex_iterator());
  };
  const fs::path base = root_.Path();
  for (std::size_t number = 1; number <= std::size(cases); ++number) {
    const fs::path dir = base / ("area" + std::to_string(number));
    fs::create_directory(dir);
    for (const char* name : {"A.ZIP", "B.ZIP"}) WriteFile(dir / name, "archive\r\n");
  }
  const fs::path last = base / ("area" + std::to_string(std::size(cases))) / "B.ZIP";
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Aged) {
      ASSERT_TRUE(WaitUntil(
          [&] { return fs::file_time_type::clock::now() - fs::last_write_time(last) > 2500ms; },
          std::chrono::seconds(30)));
    }
    const fs::path dir = base / ("area" + std::to_string(++number));
    const std::string trace = base / ("trace" + std::to_string(number));
    const RunResult run =
        RunPennonix(Config("ARC   ZIP " + std::string(c.Packer) + "\r\n" + c.Mode), dir,
                    // A sanitized build's leak check cannot run under ptrace.
                    "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
                    "strace -f -qq -y -e trace=fsync,fdatasync,syncfs -o " +
                        ShellQuote(trace));
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    const std::string flushes = ReadFile(trace);
    EXPECT_EQ(count(flushes, archiveFlush), c.ArchiveFlushes) << flushes;
    EXPECT_EQ(count(flushes, areaFlush), c.AreaFlushes) << flushes;
    if (*c.Mode != '\0') {
      EXPECT_EQ(ReadFile(dir / "FILES.PNX"), IndexRecord("A.ZIP") + IndexRecord("B.ZIP"));
    }
  }
}

// Whether the index holds a whole record of the name.
bool NameIsIndexed(const std::string& index, const std::string& name) {
  for (size_t at = 0; at + 13 <= index.size(); at += 13) {
    if (index.compare(at, 1 + name.size(), static_cast<char>(name.size()) + name) == 0) return true;
  }
  return false;
}

// A pass whose listing finds every name of the directory's index as a plain
// file looks none of them up (a link is looked up by the listing, which must
// judge its target). Indexed names the listing does not find so are judged
// at the end of it: a FIFO and a hidden file still count; a link that leads
// nowhere, a directory and a deleted archive drop out.
TEST_F(FastLogTest, IndexedNamesAreLookedUpOnlyWhenTheListingMissesOne) {
  WriteFile(Files() + "/A.ZIP", "a");
  WriteFile(Files() + "/B.ZIP", "b");
  WriteFile(Files() + "/target.bin", "t");
  fs::create_symlink("target.bin", Files() + "/LINK.ZIP");
  const std::string index = IndexRecord("A.ZIP") + IndexRecord("B.ZIP") + IndexRecord("LINK.ZIP");
  WriteFile(Files() + "/FILES.PNX", index);
  const std::string trace = root_ / "trace";
  const std::string config = Config("FASTER\r\nARC   ZIP echo @NAME@ >>" + root_ / "seen\r\n");
  const RunResult traced =
      RunProgram("strace",
                 "-f -qq -e trace=%file -o " + ShellQuote(trace) + " " +
                     ShellQuote(PennonixBinary()) + " " + config,
                 Files(),
                 // The leak check of a sanitized build cannot run under a tracer.
                 "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0");
  ASSERT_EQ(traced.ExitCode, 0) << traced.Output << traced.Errors;
  std::istringstream calls(ReadFile(trace));
  int lines = 0;
  for (std::string line; std::getline(calls, line); ++lines) {
    EXPECT_EQ(line.find("A.ZIP"), std::string::npos) << line;
    EXPECT_EQ(line.find("B.ZIP"), std::string::npos) << line;
  }
  EXPECT_GT(lines, 0);
  EXPECT_FALSE(fs::exists(root_ / "seen"));
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), index);

  RunShell("mkfifo " + ShellQuote(Files() + "/FIFO.ZIP"));
  fs::create_directory(Files() + "/DIR.ZIP");
  fs::create_symlink("nowhere", Files() + "/DANGLE.ZIP");
  WriteFile(Files() + "/.HIDDEN.ZIP", "h");
  WriteFile(Files() + "/FILES.PNX", index + IndexRecord("FIFO.ZIP") + IndexRecord("DIR.ZIP") +
                                        IndexRecord("DANGLE.ZIP") + IndexRecord(".HIDDEN.ZIP") +
                                        IndexRecord("GONE.ZIP"));
  ASSERT_EQ(RunPennonix(config, Files()).ExitCode, 0);
  EXPECT_FALSE(fs::exists(root_ / "seen"));
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"),
            index + IndexRecord("FIFO.ZIP") + IndexRecord(".HIDDEN.ZIP"));
  EXPECT_FALSE(fs::exists(Files() + "/FILES.$$$"));
}

// The rows of the error screen as printed (a quiet run prints its problems
// after them).
void ExpectErrorScreen(const RunResult& run, int code) {
  ASSERT_GE(run.Screen.size(), 25u) << run.Output;
  for (int row : {1, 2, 3, 7, 14, 16, 25}) EXPECT_EQ(run.Screen[row - 1], "") << "row " << row;
  EXPECT_EQ(run.Screen[3], kErrorTitle);
  EXPECT_EQ(run.Screen[4], kErrorApology);
  EXPECT_TRUE(std::regex_match(
      run.Screen[14], std::regex(std::string(23, ' ') + "RUNTIME ERROR " + std::to_string(code) +
                                 " AT [0-9A-F]{4}:[0-9A-F]{4}!!!")))
      << run.Screen[14];
}

// A small file system that is full, mounted for the test (root only).
class FullDiskTest : public FastLogTest {
 protected:
  void SetUp() override {
    FastLogTest::SetUp();
    mount_ = root_ / "d\xC3\x84sk";  // a board's paths need not be ASCII
    fs::create_directory(mount_);
    if (RunShell("mount -t tmpfs -o size=64k,mode=0755 tmpfs " + ShellQuote(mount_)) != 0) {
      GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    }
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) RunShell("umount " + ShellQuote(mount_));
  }
  // Fills the file system, then gives back `freeBytes` of it.
  void Fill(int freeBytes = 0) {
    RunShell("cat /dev/zero > " + ShellQuote(mount_ + "/filler") + "; truncate -s -" +
             std::to_string(freeBytes) + " " + ShellQuote(mount_ + "/filler"));
  }

  std::string mount_;
  bool mounted_ = false;
};

TEST_F(FullDiskTest, LogOnAFullDiskEndsWithCode101) {
  WriteFile(Files() + "/A.ZIP", "a");
  Fill();
  const RunResult run = Run("LOGFILE " + mount_ + "/RUN.LOG\r\nLOGLEVEL 2 new\r\n");
  EXPECT_EQ(run.ExitCode, 101);
  ExpectErrorScreen(run, 101);
}

// The disk fills while an area is stamped: the run stops with 101 at the
// first index record that does not fit, and the archives stamped before it
// stay recorded in FILES.PNX (in the room left in its last block), so that
// the next run does not stamp them again. Nothing else is left behind.
TEST_F(FullDiskTest, IndexOnAFullDiskKeepsWhatWasStamped) {
  const struct {
    const char* Room;
    int FreeBytes;
    int PackersRun;      // of the two new archives
    const char* Failed;  // the file the run was working on
  } cases[] = {
      {"no room: the first record of the pass fails", 0, 1, "FILES.$$$"},
      {"room for the pass, none for the new index", 4096, 2, "FILES.PN$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Room);
    RunShell("rm -rf " + ShellQuote(mount_) + "/* " + ShellQuote(root_ / "seen"));
    std::string old;
    for (int i = 0; i < 200; ++i) {
      const std::string name = "F" + std::to_string(i) + ".ZIP";
      WriteFile(mount_ + "/" + name, "");
      old += IndexRecord(name);
    }
    WriteFile(mount_ + "/FILES.PNX", old);
    WriteFile(mount_ + "/NEW1.ZIP", "");
    WriteFile(mount_ + "/NEW2.ZIP", "");
    Fill(c.FreeBytes);
    WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + mount_ + "\r\n");
    const RunResult run = Run("FASTER\r\nFILEAREACTL " + root_ / "AREAS.CTL" + "\r\nLOGFILE " +
                                  root_ / "RUN.LOG" + "\r\nLOGLEVEL 1 new\r\n",
                              "", "--quiet ");
    EXPECT_EQ(run.ExitCode, 101);
    ExpectErrorScreen(run, 101);
    // The error screen cannot say where; the log (in code page 437) and the
    // print do.
    const std::string named = "RUNTIME ERROR 101 [" + mount_ + "/" + c.Failed + "]";
    std::string logged = named;
    logged.replace(logged.find("\xC3\x84"), 2, "\x8E");
    EXPECT_EQ(ReadFile(root_ / "RUN.LOG"), logged + "\r\n");
    EXPECT_EQ(run.Screen.back(), named) << run.Output;
    std::vector<std::string> seen;
    std::istringstream lines(Seen());
    for (std::string line; std::getline(lines, line);) seen.push_back(line);
    ASSERT_EQ(seen.size(), static_cast<size_t>(c.PackersRun)) << Seen();
    for (const std::string& path : seen) {
      const std::string name = path.substr(path.rfind('/') + 1);
      EXPECT_TRUE(NameIsIndexed(ReadFile(mount_ + "/FILES.PNX"), name)) << name;
    }
    EXPECT_EQ(ReadFile(mount_ + "/FILES.PNX").size(), (200u + seen.size()) * 13);
    EXPECT_EQ(ReadFile(mount_ + "/FILES.PNX").substr(0, old.size()), old);
    EXPECT_FALSE(fs::exists(mount_ + "/FILES.$$$"));
    // The next run, with room again, stamps nothing that was recorded.
    RunShell("rm -f " + ShellQuote(mount_ + "/filler") + " " + ShellQuote(root_ / "seen"));
    EXPECT_EQ(Run("FASTER\r\nFILEAREACTL " + root_ / "AREAS.CTL" + "\r\n").ExitCode, 0);
    EXPECT_EQ(Seen().size(), (2 - seen.size()) * (mount_.size() + 10)) << Seen();
  }
}

}  // namespace

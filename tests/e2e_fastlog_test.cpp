// End-to-end tests of fast mode, the log and the runtime-error screen: the
// built program on real directories, run without a terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

class FastLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Files());
    WriteFile(root_ / "BANNER.TXT", "banner\r\n");
  }
  std::string Files() const { return root_ / "files"; }
  std::string Log() const { return ReadFile(root_ / "RUN.LOG"); }
  std::string Seen() const { return ReadFile(root_ / "seen"); }

  // A run whose packer notes every archive it is given.
  RunResult Run(const std::string& extra, const std::string& packer = "") {
    const std::string command = packer.empty() ? "echo @NAME@ >>" + root_ / "seen" : packer;
    WriteFile(root_ / "PENNONIX.CTL",
              "BANNERFILE " + root_ / "BANNER.TXT" + "\r\nARC   ZIP " + command + "\r\n" + extra);
    return RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), Files());
  }

  TempDir root_;
};

TEST_F(FastLogTest, FastModeStampsOnlyWhatIsNew) {
  WriteFile(Files() + "/A.ZIP", "a");
  WriteFile(Files() + "/B.ZIP", "b");
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(Seen().size(), 2 * (Files().size() + 7));
  const std::string first = ReadFile(Files() + "/FILES.PNX");
  EXPECT_EQ(first.size(), 26u);
  EXPECT_FALSE(fs::exists(Files() + "/FILES.$$$"));

  fs::remove(root_ / "seen");
  fs::remove(Files() + "/A.ZIP");
  WriteFile(Files() + "/C.ZIP", "c");
  const RunResult second = Run("FASTER\r\n");
  EXPECT_EQ(second.ExitCode, 0);
  EXPECT_EQ(Seen(), Files() + "/C.ZIP\n");
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord("B.ZIP") + IndexRecord("C.ZIP"));
}

TEST_F(FastLogTest, FailedPackerIsTriedAgainNextRun) {
  WriteFile(Files() + "/A.ZIP", "a");
  ASSERT_EQ(Run("FASTER\r\n", "false").ExitCode, 0);
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), "");
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(Seen(), Files() + "/A.ZIP\n");
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord("A.ZIP"));
}

TEST_F(FastLogTest, LevelTwoLogOfANormalRun) {
  fs::create_directories(Files() + "/games");
  WriteFile(Files() + "/games/BLOCKS.ZIP", "a");
  WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + Files() + "/games\r\nDOWNLOAD " + Files() +
                                     "/none\r\nDOWNLOAD " + Files() + "\r\n");
  ASSERT_EQ(Run("FILEAREACTL " + root_ / "AREAS.CTL" + "\r\nLOGFILE " + root_ / "RUN.LOG" +
                "\r\nLOGLEVEL 2 new\r\n")
                .ExitCode,
            0);
  const std::string expected =
      RegexEscaped(kLogBarOpen) + kLogDateTime + " - Pennonix v1\\.00" +
      RegexEscaped(kLogBarClose) + "\r\n" +
      RegexEscaped("\xDA " + Files() +
                   "/games/..\r\n  CHANGED BANNER AT BLOCKS.ZIP\r\n\xC0--\r\n") +
      RegexEscaped("UNGUELTiGES VERZEiCHNiS! [" + Files() + "/none/]\r\n") +
      RegexEscaped(kLogBarOpen) + kLogDateTime + " - on for 00:00:0\\d" +
      RegexEscaped(kLogBarClose) + "\r\n\r\n";
  EXPECT_TRUE(std::regex_match(Log(), std::regex(expected))) << Log();
}

TEST_F(FastLogTest, LogLevelsAndAppending) {
  WriteFile(Files() + "/A.ZIP", "a");
  const std::string log = "LOGFILE " + root_ / "RUN.LOG" + "\r\n";
  ASSERT_EQ(Run(log + "LOGLEVEL 1 new\r\n").ExitCode, 0);
  EXPECT_TRUE(fs::exists(root_ / "RUN.LOG"));
  EXPECT_EQ(Log(), "");

  ASSERT_EQ(Run(log + "FASTER\r\nLOGLEVEL 2\r\n").ExitCode, 0);  // appended, file is there
  WriteFile(Files() + "/B.ZIP", "b");
  ASSERT_EQ(Run(log + "FASTER\r\nLOGLEVEL 2\r\n").ExitCode, 0);
  const std::string run = RegexEscaped(kLogBarOpen) + kLogDateTime + " - Pennonix v1\\.00" +
                          RegexEscaped(kLogBarClose) + "\r\n" +
                          RegexEscaped("\xDA " + Files() + "/..\r\n  CHANGED AND iNDEXED ");
  const std::string footer = "\r\n\xC0--\r\n" + RegexEscaped(kLogBarOpen) + kLogDateTime +
                             " - on for 00:00:0\\d" + RegexEscaped(kLogBarClose) + "\r\n\r\n";
  EXPECT_TRUE(
      std::regex_match(Log(), std::regex(run + "A\\.ZIP" + footer + run + "B\\.ZIP" + footer)))
      << Log();
}

TEST_F(FastLogTest, AppendingCutsAtACtrlZInTheTail) {
  WriteFile(root_ / "RUN.LOG",
            "old line\r\n\x1A"
            "garbage");
  WriteFile(Files() + "/A.ZIP", "a");
  ASSERT_EQ(Run("LOGFILE " + root_ / "RUN.LOG" + "\r\nLOGLEVEL 1\r\n", "false").ExitCode, 0);
  EXPECT_EQ(Log(), "old line\r\nPACKER ERROR (#1): false\r\n");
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

TEST_F(FastLogTest, InvalidDirectoryInFastMode) {
  WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + Files() + "/none\r\n");
  ASSERT_EQ(Run("FASTER\r\nFILEAREACTL " + root_ / "AREAS.CTL" + "\r\nLOGFILE " +
                root_ / "RUN.LOG" + "\r\nLOGLEVEL 1 new\r\n")
                .ExitCode,
            0);
  EXPECT_EQ(Log(), "! UNGUELTiGES VERZEiCHNiS! [" + Files() + "/none/]\r\n");
  EXPECT_FALSE(fs::exists(Files() + "/none"));
}

// The rows of the error screen as printed.
void ExpectErrorScreen(const RunResult& run, int code) {
  ASSERT_EQ(run.Screen.size(), 25u) << run.Output;
  for (int row : {1, 2, 3, 7, 14, 16, 25}) EXPECT_EQ(run.Screen[row - 1], "") << "row " << row;
  EXPECT_EQ(run.Screen[3], std::string(38, ' ') + "Shit!");
  EXPECT_EQ(run.Screen[4],
            std::string(10, ' ') + "A error occured. Please be so nice and let me know about it.");
  EXPECT_TRUE(std::regex_match(
      run.Screen[14], std::regex(std::string(23, ' ') + "RUNTIME ERROR " + std::to_string(code) +
                                 " AT [0-9A-F]{4}:[0-9A-F]{4}!!!")))
      << run.Screen[14];
}

TEST_F(FastLogTest, IncompleteIndexEndsWithTheErrorScreen) {
  WriteFile(Files() + "/A.ZIP", "a");
  WriteFile(Files() + "/FILES.PNX", IndexRecord("A.ZIP") + "x");
  const RunResult run = Run("FASTER\r\n");
  EXPECT_EQ(run.ExitCode, 100);
  ExpectErrorScreen(run, 100);
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord("A.ZIP") + "x");
  EXPECT_FALSE(fs::exists(root_ / "seen"));
}

// A small file system that is full, mounted for the test (root only).
class FullDiskTest : public FastLogTest {
 protected:
  void SetUp() override {
    FastLogTest::SetUp();
    mount_ = root_ / "disk";
    fs::create_directory(mount_);
    if (RunShell("mount -t tmpfs -o size=64k tmpfs " + ShellQuote(mount_)) != 0) {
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

TEST_F(FullDiskTest, IndexOnAFullDiskKeepsTheOldIndex) {
  std::string old;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    WriteFile(mount_ + "/" + name, "");
    old += IndexRecord(name);
  }
  WriteFile(mount_ + "/FILES.PNX", old);
  WriteFile(mount_ + "/NEW.ZIP", "");
  // Room for the name done in this pass, none for the new index.
  Fill(4096);
  WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + mount_ + "\r\n");
  const RunResult run = Run("FASTER\r\nFILEAREACTL " + root_ / "AREAS.CTL" + "\r\n", "true");
  EXPECT_EQ(run.ExitCode, 101);
  ExpectErrorScreen(run, 101);
  EXPECT_EQ(ReadFile(mount_ + "/FILES.PNX"), old);
  EXPECT_EQ(ReadFile(mount_ + "/FILES.$$$").substr(0, 8), "\x07NEW.ZIP");
}

}  // namespace

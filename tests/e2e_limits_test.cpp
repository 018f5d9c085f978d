// End-to-end tests of what uploaders, limits and long waits can do to a
// night's run: damaged index files, FIFOs and devices where the program
// reads its text files or writes its log, a file-size limit, and breaks
// while the program reads or writes something that takes long.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

class LimitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(Area(1));
    fs::create_directories(Area(2));
    WriteFile(root_ / "BANNER.TXT", "banner\r\n");
    WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + Area(1) + "\r\nDOWNLOAD " + Area(2) + "\r\n");
  }
  std::string Area(int n) const { return root_ / ("area" + std::to_string(n)); }
  std::string Config(const std::string& extra, const std::string& packer) const {
    return "BANNERFILE " + root_ / "BANNER.TXT" + "\r\nARC   ZIP " + packer + "\r\n" + extra;
  }
  // A quiet fast-mode run over both areas whose packer appends the banner.
  RunResult Run(const std::string& extra = "") {
    WriteFile(root_ / "PENNONIX.CTL",
              Config("FASTER\r\nFILEAREACTL " + root_ / "AREAS.CTL" + "\r\nLOGFILE " +
                         root_ / "RUN.LOG" + "\r\nLOGLEVEL 1 new\r\n" + extra,
                     "cat @BANNER@ >>@NAME@"));
    return RunPennonix("--quiet " + ShellQuote(root_ / "PENNONIX.CTL"), root_.Path().string());
  }

  TempDir root_;
};

// An index file that an uploader made under an index name, or that a crash
// cut, is a problem of its area, shown, logged and printed by a quiet run:
// the area is worked as if it had no index, its index is written whole
// again, and the next area follows.
TEST_F(LimitsTest, DamagedIndexIsRebuiltAndTheNightGoesOn) {
  std::string badLength = IndexRecord("A.ZIP");
  badLength[0] = 13;
  const struct {
    const char* Kind;
    const char* File;
    std::string Bytes;
    int64_t SparseSize;  // made with holes to this size
  } cases[] = {
      {"one byte of FILES.PNL", "FILES.PNL", "x", 0},
      {"one byte of FILES.PNX", "FILES.PNX", "x", 0},
      {"a record and a piece", "FILES.PNX", IndexRecord("A.ZIP") + "A.Z", 0},
      {"a length byte a record cannot hold", "FILES.PNX", badLength, 0},
      {"a long name cut short", "FILES.PNL", "\x20LONG NAME.ZIP", 0},
      {"13 GB of holes", "FILES.PNX", IndexRecord("A.ZIP"), 13'000'000'000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    for (int area : {1, 2}) RunShell("rm -f " + ShellQuote(Area(area)) + "/*");
    WriteFile(Area(1) + "/A.ZIP", "a\r\n");
    WriteFile(Area(2) + "/B.ZIP", "b\r\n");
    const std::string damaged = Area(1) + "/" + c.File;
    WriteFile(damaged, c.Bytes);
    if (c.SparseSize > 0) fs::resize_file(damaged, static_cast<uintmax_t>(c.SparseSize));
    const auto start = std::chrono::steady_clock::now();
    const RunResult run = Run();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    const std::string line = "INDEX REBUiLT [" + damaged + "]";
    EXPECT_EQ(ReadFile(root_ / "RUN.LOG"), line + "\r\n");
    EXPECT_NE(run.Output.find(line), std::string::npos) << run.Output;
    EXPECT_EQ(ReadFile(Area(1) + "/A.ZIP"), "a\r\nbanner\r\n");
    EXPECT_EQ(ReadFile(Area(2) + "/B.ZIP"), "b\r\nbanner\r\n");
    EXPECT_EQ(ReadFile(Area(1) + "/FILES.PNX"), IndexRecord("A.ZIP"));
    EXPECT_FALSE(fs::exists(Area(1) + "/FILES.PNL"));
    EXPECT_FALSE(fs::exists(Area(1) + "/FILES.$$$"));
    // Judged by its size, not read through.
    EXPECT_LT(took, std::chrono::seconds(20));
    // Whole again: the next run stamps nothing and reports nothing.
    EXPECT_EQ(Run().ExitCode, 0);
    EXPECT_EQ(ReadFile(root_ / "RUN.LOG"), "");
    EXPECT_EQ(ReadFile(Area(1) + "/A.ZIP"), "a\r\nbanner\r\n");
  }
}

// Under a file-size limit a comment that would grow the archive past it is
// not written: the write fails (101), what it wrote is taken back, and the
// run goes on to its end instead of being killed halfway.
TEST_F(LimitsTest, FileSizeLimitLeavesTheArchiveWhole) {
  WriteFile(root_ / "payload.txt", "p\n");
  const std::string archive = Area(1) + "/SMALL.ZIP";
  ASSERT_EQ(RunShell("cd " + ShellQuote(root_.Path().string()) + " && zip -q " +
                     ShellQuote(archive) + " payload.txt"),
            0);
  const std::string before = ReadFile(archive);
  ASSERT_LT(before.size(), 512u);  // below the limit in any shell's units
  WriteFile(root_ / "BANNER.TXT", std::string(3000, 'b') + "\r\n");
  WriteFile(root_ / "PENNONIX.CTL",
            Config("LOGFILE " + root_ / "RUN.LOG" + "\r\nLOGLEVEL 1 new\r\n", "=ZIPCOMMENT"));
  // The limit is the program's alone: its screen goes through a pipe, which
  // no size limit holds, and its exit status into a file of two bytes.
  std::string output;
  RunShell("cd " + ShellQuote(Area(1)) + " && (ulimit -f 1 && " + ShellQuote(PennonixBinary()) +
               " " + ShellQuote(root_ / "PENNONIX.CTL") + "; echo $? >" +
               ShellQuote(root_ / "status") + ") | cat",
           &output);
  EXPECT_EQ(ReadFile(root_ / "status"), "0\n") << output;
  EXPECT_NE(output.find("ViELEN DANK"), std::string::npos) << output;
  EXPECT_EQ(ReadFile(archive), before);
  EXPECT_EQ(ReadZip(archive).UnzipTest, 0);
  EXPECT_NE(ReadFile(root_ / "RUN.LOG").find("(#101): =ZIPCOMMENT " + archive + "\r\n"),
            std::string::npos)
      << ReadFile(root_ / "RUN.LOG");
}

}  // namespace

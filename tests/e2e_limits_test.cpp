// End-to-end tests of what uploaders, limits and long waits can do to a
// night's run: damaged index files, FIFOs and devices where the program
// reads its text files or writes its log, a file-size limit, and breaks
// while the program reads or writes something that takes long.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/expected.h"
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

// The configuration, the file-area list and the banner are read only from
// regular files and the null device: a FIFO would make the run wait and a
// device like /dev/zero read for ever. Either is a file that cannot be
// opened, with the stop that a missing one gets.
TEST_F(LimitsTest, TextFilesThatAreNotRegularStopAsMissingOnes) {
  const std::string fifo = root_ / "FIFO";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string banner = "BANNERFILE " + root_ / "BANNER.TXT" + "\r\n";
  const struct {
    const char* Kind;
    std::string Config;  // the configuration's text; empty: its path is `Path`
    std::string Missing;
    std::string Message;
  } kinds[] = {
      {"configuration", "", root_ / "NONE.CTL", kNoConfig},
      {"file-area list", banner + "ARC   ZIP true\r\nFILEAREACTL $\r\n", root_ / "NONE.CTL",
       kNoList},
      {"banner", "BANNERFILE $\r\nARC   ZIP true\r\n", root_ / "NONE.TXT", kNoBanner},
  };
  for (const auto& kind : kinds) {
    const auto run = [&](const std::string& path) {
      std::string config = kind.Config;
      if (config.empty()) return RunPennonix(ShellQuote(path), Area(1), "timeout 60");
      config.replace(config.find('$'), 1, path);
      WriteFile(root_ / "PENNONIX.CTL", config);
      return RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), Area(1), "timeout 60");
    };
    const RunResult missing = run(kind.Missing);
    ASSERT_EQ(missing.ExitCode, 1) << kind.Kind;
    ASSERT_NE(missing.Output.find(kind.Message), std::string::npos) << missing.Output;
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
      SCOPED_TRACE(std::string(kind.Kind) + " " + path);
      const RunResult got = run(path);
      EXPECT_EQ(got.ExitCode, 1);
      EXPECT_EQ(got.Output, missing.Output);
    }
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// The built program, started in the background with its output thrown away.
pid_t StartPennonix(const std::string& config, const std::string& cwd) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execl(PennonixBinary().c_str(), "pennonix", config.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The exit status of the program, when it ends within the limit; -1 (and
// the program killed) when it does not.
int ExitWithin(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  const bool ended = WaitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, limit);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the process waits in a poll with no packer running: the kernel
// names the call a sleeping process is in, and its children. A poll while a
// packer runs is the wait for the packer, not for the log.
bool WaitsInPollForAFile(pid_t pid) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
  std::istringstream call(ReadFile("/proc/" + std::to_string(pid) + "/syscall"));
  long number = -1;
  return call >> number && number == SYS_ppoll && ReadFile(task + "/children").empty();
}

// How many bytes the process has read so far.
long long BytesRead(pid_t pid) {
  std::istringstream io(ReadFile("/proc/" + std::to_string(pid) + "/io"));
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return 0;
}

// A break is answered at once while the program reads a very long
// configuration (holes only, so it takes no room on the disk): the read
// looks for it, and the run ends with 255.
TEST_F(LimitsTest, BreakDuringALongReadIsAnsweredAtOnce) {
  const std::string config = root_ / "HUGE.CTL";
  WriteFile(config, "ARC   ZIP true\r\n");
  fs::resize_file(config, 100'000'000'000ull);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const pid_t pid = StartPennonix(config, Area(1));
    const bool reading =
        WaitUntil([&] { return BytesRead(pid) > (1 << 20); }, std::chrono::seconds(60));
    if (!reading) ExitWithin(pid, std::chrono::milliseconds(0));
    ASSERT_TRUE(reading);
    kill(pid, signal);
    EXPECT_EQ(ExitWithin(pid, std::chrono::seconds(5)), 255);
  }
}

// A log that takes nothing more (a FIFO that nobody reads) blocks the run at
// a log line; a break still ends it, after the area's index was rebuilt, so
// that what was stamped in it stays recorded.
TEST_F(LimitsTest, BreakWhileTheLogBlocksEndsTheRunInOrder) {
  const std::string fifo = root_ / "RUN.LOG";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // never reads
  ASSERT_GE(reader, 0);
  const int capacity = fcntl(reader, F_GETPIPE_SZ);
  // Each archive gets a log line of about 250 bytes: enough of them to fill
  // the FIFO many times over.
  const int archives = 4 * capacity / 250;
  for (int i = 0; i < archives; ++i) {
    const std::string number = std::to_string(100000 + i);
    WriteFile(Area(1) + "/" + number + std::string(220, 'n') + ".ZIP", "");
  }
  WriteFile(root_ / "PENNONIX.CTL",
            Config("FASTER\r\nLOGFILE " + fifo + "\r\nLOGLEVEL 2\r\n", "true"));
  uintmax_t indexedBefore = 0;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    const pid_t pid = StartPennonix(root_ / "PENNONIX.CTL", Area(1));
    // Blocked: the FIFO is nearly full (each of its pages holds whole
    // lines), and the program waits in its poll for room.
    int pending = 0;
    const bool blocked = WaitUntil(
        [&] {
          return ioctl(reader, FIONREAD, &pending) == 0 && pending > capacity * 3 / 4 &&
                 WaitsInPollForAFile(pid);
        },
        std::chrono::seconds(120));
    if (!blocked) ExitWithin(pid, std::chrono::milliseconds(0));
    ASSERT_TRUE(blocked) << pending;
    kill(pid, signal);
    EXPECT_EQ(ExitWithin(pid, std::chrono::seconds(5)), 255);
    EXPECT_FALSE(fs::exists(Area(1) + "/FILES.$$$"));
    // The names are too long for FILES.PNX: those stamped are in FILES.PNL.
    const uintmax_t recorded =
        fs::exists(Area(1) + "/FILES.PNL") ? fs::file_size(Area(1) + "/FILES.PNL") : 0;
    EXPECT_GT(recorded, indexedBefore);
    indexedBefore = recorded;
    // Emptied for the next run: the log's lines are not the test's concern.
    std::vector<char> drain(static_cast<size_t>(capacity));
    while (read(reader, drain.data(), drain.size()) > 0) {
    }
  }
  close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace

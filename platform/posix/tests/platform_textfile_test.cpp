// Text files as the POSIX host decides them: a full disk, the codes of
// failed opens, and a break during an open that blocks.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "platform/posix/tests/posixsupport.h"

namespace {

// Whether the process waits in an open call now: the kernel names the call
// a sleeping process is in.
bool BlockedInOpen(pid_t process) {
  std::ifstream call("/proc/" + std::to_string(process) + "/syscall");
  long number = -1;
  return call >> number && number == SYS_openat;
}

void WaitUntilBlockedInOpen(pid_t process, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!BlockedInOpen(process) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(TextFileTest, AFullDiskGives101) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  DosHandle handle;
  ASSERT_EQ(DosAppendText("/dev/full", handle), 0);
  EXPECT_EQ(DosWriteLine(handle, "line"), 101);
  EXPECT_EQ(DosClose(handle), 0);
}

TEST(TextFileTest, FailedOpensGiveTheProgramsCodes) {
  TempDir scratch;
  std::filesystem::create_directory(scratch.Path("sub"));
  WriteFile(scratch.Path("file"), "x");
  struct OpenCase {
    const char* what;
    int (*open)(const std::string&, DosHandle&);
    std::string path;
    int code;
  };
  const std::vector<OpenCase> cases = {
      {"read a missing file", DosOpenText, scratch.Path("missing"), 2},
      {"read in a missing directory", DosOpenText, scratch.Path("nodir/file"), 2},
      {"read below a plain file", DosOpenText, scratch.Path("file/x"), 3},
      {"read a directory", DosOpenText, scratch.Path("sub"), 5},
      {"create in a missing directory", DosCreateText, scratch.Path("nodir/file"), 2},
      {"create over a directory", DosCreateText, scratch.Path("sub"), 5},
      {"append to a missing file", DosAppendText, scratch.Path("missing"), 2},
      {"append to a directory", DosAppendText, scratch.Path("sub"), 5},
      {"make in a missing directory", DosMakeAppendText, scratch.Path("nodir/file"), 2},
      {"make over a directory", DosMakeAppendText, scratch.Path("sub"), 5},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    DosHandle handle = 0;
    EXPECT_EQ(c.open(c.path, handle), c.code);
  }
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("missing"))) << "append must not create";
}

// A log named by a link: the file it leads to is made when it is missing,
// and appended to when it is there.
TEST(TextFileTest, MakeAppendGoesThroughALink) {
  TempDir scratch;
  ASSERT_EQ(symlink(scratch.Path("real.log").c_str(), scratch.Path("link.log").c_str()), 0);
  for (const char* expected : {"N\r\n", "N\r\nN\r\n"}) {
    DosHandle handle;
    ASSERT_EQ(DosMakeAppendText(scratch.Path("link.log"), handle), 0);
    EXPECT_EQ(DosWriteLine(handle, "N"), 0);
    EXPECT_EQ(DosClose(handle), 0);
    EXPECT_EQ(ReadFile(scratch.Path("real.log")), expected);
  }
}

// Opening a FIFO without a writer blocks; Ctrl-C must still end the process
// with exit code 255.
void OpenFifoWhileCtrlCArrives(const std::string& fifo) {
  RedirectStdout();
  char name[] = "pennonix";
  char* argv[] = {name, nullptr};
  DosInit(1, argv);
  const pid_t self = getpid();
  if (fork() == 0) {
    // Ctrl-C once the open waits for a writer (or after half a minute, so
    // that the case ends whatever happens).
    WaitUntilBlockedInOpen(self, std::chrono::seconds(30));
    kill(self, SIGINT);
    _exit(0);
  }
  DosHandle handle;
  DosOpenText(fifo, handle);
  _exit(1);  // not reached: the open is interrupted
}

TEST(TextFileDeathTest, BreakDuringABlockingOpenEndsWith255) {
  TempDir scratch;
  const std::string fifo = scratch.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(OpenFifoWhileCtrlCArrives(fifo), testing::ExitedWithCode(255), "");
}

}  // namespace

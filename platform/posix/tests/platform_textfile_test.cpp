// Text files as the POSIX host decides them: a full disk, the codes of
// failed opens, what is read only from regular files, and a break during a
// write that blocks.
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

// Whether the process waits in the call now: the kernel names the call a
// sleeping process is in.
bool BlockedIn(pid_t process, long number) {
  std::ifstream call("/proc/" + std::to_string(process) + "/syscall");
  long found = -1;
  return call >> found && found == number;
}

void WaitUntilBlockedIn(pid_t process, long number, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!BlockedIn(process, number) && std::chrono::steady_clock::now() < deadline) {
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

// Text is read only from regular files and the null device. A FIFO is not
// waited on and a device is not read for ever: both are refused at once, as
// a file that cannot be opened. A FIFO without a reader takes no log.
TEST(TextFileTest, ReadsOnlyRegularFilesAndTheNullDevice) {
  TempDir scratch;
  const std::string fifo = scratch.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteFile(scratch.Path("file"), "x");
  const struct {
    const char* Path;
    bool Opens;
  } cases[] = {{"file", true},
               {"/dev/null", true},
               {"fifo", false},
               {"/dev/zero", false},
               {"/dev/tty", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    const std::string path = c.Path[0] == '/' ? c.Path : scratch.Path(c.Path);
    if (!std::filesystem::exists(path)) continue;
    DosHandle handle = 0;
    const int text = DosOpenText(path, handle);
    EXPECT_EQ(text == 0, c.Opens) << text;
    if (text == 0) {
      EXPECT_EQ(DosClose(handle), 0);
    }
    const int read = DosOpenFile(path, DosAccess::Read, handle);
    EXPECT_EQ(read == 0, c.Opens) << read;
    if (read == 0) {
      EXPECT_EQ(DosClose(handle), 0);
    }
  }
  DosHandle handle = 0;
  EXPECT_NE(DosCreateText(fifo, handle), 0);
}

// A log that takes no more (a FIFO whose reader does not read): the write
// waits, and a break ends the wait. Before the program takes the breaks
// itself, the process ends with 255; after, the write fails at once and
// is not made again, so the run can end in order.
void WriteToAFullFifoWhileCtrlCArrives(const std::string& fifo, bool deferred) {
  RedirectStdout();
  char name[] = "pennonix";
  char* argv[] = {name, nullptr};
  DosInit(1, argv);
  if (deferred) DosDeferBreaks();
  DosHandle handle;
  if (DosAppendText(fifo, handle) != 0) _exit(2);  // its own reader, which never reads
  const pid_t self = getpid();
  if (fork() == 0) {
    // The break once the write waits for room (or after half a minute, so
    // that the case ends whatever happens).
    WaitUntilBlockedIn(self, SYS_ppoll, std::chrono::seconds(30));
    kill(self, SIGTERM);
    _exit(0);
  }
  for (;;) {
    if (DosWriteLine(handle, std::string(200, 'x')) != 0) _exit(DosBreakPending() ? 7 : 1);
  }
}

TEST(TextFileDeathTest, BreakDuringABlockingWrite) {
  TempDir scratch;
  const std::string fifo = scratch.Path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(WriteToAFullFifoWhileCtrlCArrives(fifo, false), testing::ExitedWithCode(255), "");
  EXPECT_EXIT(WriteToAFullFifoWhileCtrlCArrives(fifo, true), testing::ExitedWithCode(7), "");
}

}  // namespace

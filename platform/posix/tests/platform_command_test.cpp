// Running commands through the interpreter, and quoting words for it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"
#include "platform/posix/tests/posixsupport.h"
#include "platform/tests/testcommands.h"

namespace {

int RunShell(const std::string& command, int& status) {
  return RunToItsEnd("/bin/sh", command, status);
}

std::string Quoted(const std::string& value) {
  std::string quoted;
  EXPECT_EQ(DosJoinCommand({{value, true}}, quoted), 0);
  return quoted;
}

TEST(CommandTest, ExitStatusAndSignals) {
  struct StatusCase {
    const char* command;
    int status;
  };
  const StatusCase cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -TERM $$", 128 + 15},
      {"kill -KILL $$", 128 + 9},
      {"kill -INT $$", 128 + 2},  // the interpreter gets Ctrl-C with its default action
      {"no-such-program-anywhere 2>/dev/null", 127},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.command);
    int status = -1;
    EXPECT_EQ(RunShell(c.command, status), 0);
    EXPECT_EQ(status, c.status);
  }
}

TEST(CommandTest, InterpreterThatCannotStart) {
  TempDir scratch;
  WriteFile(scratch.Path("not-executable"), "#!/bin/sh\nexit 0\n");
  chmod(scratch.Path("not-executable").c_str(), 0644);
  struct StartCase {
    const char* what;
    std::string interpreter;
    int result;
  };
  const StartCase cases[] = {
      {"empty path", "", 2},
      {"missing", scratch.Path("missing-shell"), 2},
      {"not executable", scratch.Path("not-executable"), 5},
      {"a directory", scratch.Dir(), 5},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    int status = 12345;
    EXPECT_EQ(RunToItsEnd(c.interpreter, "exit 0", status), c.result);
    EXPECT_EQ(status, 12345) << "no status without a start";
  }
}

TEST(CommandTest, InterpreterGetsDashCAndTheWholeCommand) {
  TempDir scratch;
  const std::string shell = scratch.Path("shell");
  WriteFile(shell, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$PNX_ARGS_FILE\"\n");
  chmod(shell.c_str(), 0755);
  setenv("PNX_ARGS_FILE", scratch.Path("args").c_str(), 1);
  int status = -1;
  ASSERT_EQ(RunToItsEnd(shell, "pack  'my file.zip' \"x\" >NUL", status), 0);
  unsetenv("PNX_ARGS_FILE");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(scratch.Path("args")), "2|-c|pack  'my file.zip' \"x\" >NUL|")
      << "the environment reaches the interpreter and the command is one argument";
}

// The current directory may be a download area: a program an uploader put
// there, or below it, is never what a command or the interpreter names. The
// interpreter's PATH loses its empty, "." and relative entries, and an
// interpreter must be named by an absolute path.
TEST(CommandTest, NothingIsFoundInTheCurrentDirectory) {
  TempDir scratch;
  const std::string trap = scratch.Path("ran");
  mkdir(scratch.Path("bin").c_str(), 0755);
  for (const char* planted : {"pnxpack", "bin/pnxpack", "sh"}) {
    WriteFile(scratch.Path(planted), "#!/bin/sh\necho ran >>" + trap + "\n");
    chmod(scratch.Path(planted).c_str(), 0755);
  }
  const std::string savedPath = std::getenv("PATH");
  const std::string savedDir = std::filesystem::current_path();
  std::filesystem::current_path(scratch.Dir());
  const struct {
    const char* Path;
    const char* Seen;  // what the interpreter gets
  } cases[] = {
      {".:/usr/bin:/bin", "/usr/bin:/bin"},
      {":/usr/bin:/bin", "/usr/bin:/bin"},
      {"/usr/bin::/bin", "/usr/bin:/bin"},
      {"/usr/bin:/bin:", "/usr/bin:/bin"},
      {"bin:/usr/bin:./bin:../bin:/bin", "/usr/bin:/bin"},
      {".", "/dev/null"},  // an empty PATH would be the current directory again
      {"", "/dev/null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    setenv("PATH", c.Path, 1);
    int status = -1;
    EXPECT_EQ(RunToItsEnd("/bin/sh", "printf %s \"$PATH\" >seen; pnxpack", status), 0);
    EXPECT_EQ(status, 127);
    EXPECT_EQ(ReadFile(scratch.Path("seen")), c.Seen);
  }
  setenv("PATH", ".:/usr/bin:/bin", 1);
  for (const char* interpreter : {"sh", "./sh", "bin/pnxpack"}) {
    int status = -1;
    EXPECT_EQ(RunToItsEnd(interpreter, "exit 0", status), 2) << interpreter;
  }
  setenv("PATH", savedPath.c_str(), 1);
  std::filesystem::current_path(savedDir);
  EXPECT_FALSE(std::filesystem::exists(trap));
}

TEST(CommandTest, StandardInputIsTheNullDevice) {
  int status = -1;
  ASSERT_EQ(RunShell("test \"$(readlink /proc/self/fd/0)\" = /dev/null", status), 0);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(RunShell("read line; test $? -ne 0", status), 0);
  EXPECT_EQ(status, 0) << "reading gives the end at once";
}

// The terminal sends Ctrl-C to its foreground process group, the program's:
// the interpreter leads a group of its own.
TEST(CommandTest, TheInterpreterLeadsAProcessGroupOfItsOwn) {
  int status = -1;
  ASSERT_EQ(RunShell("test \"$(cut -d' ' -f5 /proc/$$/stat)\" = $$ && "
                     "test \"$(cut -d' ' -f5 /proc/$PPID/stat)\" != $$",
                     status),
            0);
  EXPECT_EQ(status, 0);
}

TEST(CommandTest, CtrlQuitDuringTheCommandDoesNotReachTheProgram) {
  // Without the program ignoring SIGQUIT meanwhile this kills the test runner.
  int status = -1;
  ASSERT_EQ(RunShell("kill -QUIT $PPID; exit 4", status), 0);
  EXPECT_EQ(status, 4);
}

TEST(CommandTest, QuotedWordsReachTheCommandLiterally) {
  TempDir scratch;
  const std::string trap = scratch.Path("pwned");
  const std::vector<std::string> values = {
      "plain",
      "my file.zip",
      "a'b",
      "''",
      "$(touch " + trap + ")",
      "`touch " + trap + "`",
      "$HOME",
      "new\nline",
      "-n",
      "--",
      "*",
      "  spaced  ",
      "back\\slash",
      "semi;colon&",
      "\"double\"",
      "!bang",
      "\xB0\xDB high bytes",
      "",
      "tab\there",
      "a\\'b'",
  };
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    const std::string out = scratch.Path("out");
    int status = -1;
    ASSERT_EQ(RunShell("printf '%s' " + Quoted(value) + " > " + Quoted(out), status), 0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(out), value);
  }
  EXPECT_FALSE(std::filesystem::exists(trap));
}

TEST(CommandTest, QuotingUsesSingleQuotes) {
  EXPECT_EQ(Quoted("a b"), "'a b'");
  EXPECT_EQ(Quoted("it's"), "'it'\\''s'");
  EXPECT_EQ(Quoted(""), "''");
}

// The start of the program in the child process of a death test, its
// standard output to the null device.
void StartInAChild() {
  RedirectStdout();
  char name[] = "pennonix";
  char* argv[] = {name, nullptr};
  DosInit(1, argv);
}

// The end of a command is kept for its wait while the program does other
// work (SIGCHLD stays blocked until the command is reaped): a command that
// ended before the wait began gives its status, and after the command the
// program's signal mask is what it was before, SIGCHLD blocked or not.
TEST(CommandTest, TheStatusOfACommandThatEndedBeforeItsWait) {
  for (bool blockedBefore : {false, true}) {
    SCOPED_TRACE(blockedBefore ? "SIGCHLD blocked before" : "SIGCHLD not blocked");
    sigset_t mask;
    sigset_t saved;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    if (blockedBefore) {
      sigaddset(&mask, SIGCHLD);
    } else {
      sigdelset(&mask, SIGCHLD);
    }
    sigprocmask(SIG_SETMASK, &mask, &saved);
    ASSERT_EQ(DosStartCommand("/bin/sh", "exit 7"), 0);
    // Until the command has ended, without taking its status.
    siginfo_t ended{};
    while (waitid(P_ALL, 0, &ended, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    int status = -1;
    int result;
    while ((result = DosWaitCommand(status)) == kDosCommandRunning) {
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(status, 7);
    sigset_t after;
    sigprocmask(SIG_SETMASK, nullptr, &after);
    EXPECT_EQ(sigismember(&after, SIGCHLD), blockedBefore ? 1 : 0);
    sigprocmask(SIG_SETMASK, &saved, nullptr);
  }
}

// SIGTERM while a command runs: the command finishes, then the program ends
// with 255.
void TerminatedDuringACommand() {
  StartInAChild();
  int status = -1;
  RunToItsEnd("/bin/sh", "kill -TERM $PPID; sleep 0.1; exit 0", status);
  std::_Exit(status == 0 ? 1 : 2);  // not reached
}

TEST(CommandDeathTest, TerminationDuringACommandEndsAfterIt) {
  EXPECT_EXIT(TerminatedDuringACommand(), testing::ExitedWithCode(255), "");
}

// Breaks that the command sends to the program while it runs, with the
// program taking the breaks itself: the first lets the command finish, the
// second interrupts it, a third ends it for good. The program notes each
// break it was told of in a file (SEEN1, SEEN2, ...), and the command sends
// the next break, or ends, only once the last one was noted. A command that
// is to be interrupted goes on in short steps until it is; should it not be,
// it finishes after a minute (and the case fails).
struct BreakCase {
  std::string What;
  std::string Command;
  int Status;     // the command's exit status
  bool Finished;  // it got to its end
  int Breaks;     // the breaks the waits reported
};

// Waits until the program has noted break n.
std::string Noted(int n) {
  return "until [ -e SEEN" + std::to_string(n) + " ]; do sleep 0.01; done; ";
}

const std::string kUntilInterrupted =
    "i=0; while [ $i -lt 1200 ]; do sleep 0.05; i=$((i + 1)); done; ";

std::vector<BreakCase> BreakCases() {
  const std::string interrupt = "kill -INT $PPID; ";
  return {
      {"one break", interrupt + Noted(1) + "touch DONE; exit 4", 4, true, 1},
      {"two breaks", interrupt + Noted(1) + interrupt + kUntilInterrupted + "touch DONE", 128 + 2,
       false, 2},
      {"three breaks, interrupts ignored",
       "trap '' INT; " + interrupt + Noted(1) + interrupt + Noted(2) + interrupt +
           kUntilInterrupted + "touch DONE",
       128 + 9, false, 3},
      {"a termination request", "kill -TERM $PPID; " + Noted(1) + "touch DONE; exit 0", 0, true, 1},
  };
}

// Exit code 0 when the case went as it should.
void BreaksWhileACommandRuns(const BreakCase& c, const std::string& dir) {
  StartInAChild();
  DosDeferBreaks();
  if (chdir(dir.c_str()) != 0) _exit(10);
  if (DosStartCommand("/bin/sh", c.Command) != 0) _exit(11);
  int status = -1;
  int breaks = 0;
  int result;
  while ((result = DosWaitCommand(status)) == kDosCommandRunning) {
    ++breaks;
    WriteFile(dir + "/SEEN" + std::to_string(breaks), "");
  }
  if (result != 0) _exit(12);
  if (status != c.Status) _exit(13);
  if (breaks != c.Breaks) _exit(14);
  if (std::filesystem::exists(dir + "/DONE") != c.Finished) _exit(15);
  if (!DosBreakPending()) _exit(16);
  _exit(0);
}

TEST(CommandDeathTest, BreaksWhileACommandRuns) {
  for (const BreakCase& c : BreakCases()) {
    SCOPED_TRACE(c.What);
    TempDir scratch;
    EXPECT_EXIT(BreaksWhileACommandRuns(c, scratch.Path().string()), testing::ExitedWithCode(0),
                "");
  }
}

// The program ignores SIGPIPE for itself; its commands get the default.
void CommandGetsDefaultSigpipe() {
  StartInAChild();
  int status = -1;
  RunToItsEnd("/bin/sh", "kill -PIPE $$; exit 0", status);
  std::_Exit(status == 128 + SIGPIPE ? 0 : 1);
}

TEST(CommandDeathTest, CommandsGetTheDefaultSigpipe) {
  EXPECT_EXIT(CommandGetsDefaultSigpipe(), testing::ExitedWithCode(0), "");
}

// A command's child puts back to their defaults the signals that the
// program catches, known without asking the system about each: a handler
// set, changed back or ignored after the last start is seen at the next.
void CaughtSignalsFollowEveryChange() {
  StartInAChild();
  int status = -1;
  RunToItsEnd("/bin/sh", "exit 0", status);
  auto caught = [](int signal) {
    const std::vector<int>& list = PosixCaughtSignals();
    return std::find(list.begin(), list.end(), signal) != list.end();
  };
  bool right = !caught(SIGUSR1) && caught(SIGINT);
  PosixSetSignalHandler(SIGUSR1, [](int) {});
  right = right && caught(SIGUSR1);
  PosixSetSignalHandler(SIGUSR1, SIG_IGN);
  right = right && !caught(SIGUSR1);
  PosixSetSignalHandler(SIGUSR1, [](int) {});
  RunToItsEnd("/bin/sh", "exit 0", status);
  PosixSetSignalHandler(SIGUSR1, SIG_DFL);
  right = right && !caught(SIGUSR1) && caught(SIGINT) && status == 0;
  std::_Exit(right ? 0 : 1);
}

TEST(CommandDeathTest, CaughtSignalsFollowEveryChange) {
  EXPECT_EXIT(CaughtSignalsFollowEveryChange(), testing::ExitedWithCode(0), "");
}

// SIGCHLD ignored lets the system take a child's status away: ignored (and
// blocked) when the program starts, it is set back; ignored later, the
// status that cannot be read is a failed start, never a success.
void ChildStatusWithSigchldIgnored(bool beforeStart) {
  RedirectStdout();
  if (beforeStart) {
    signal(SIGCHLD, SIG_IGN);
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, nullptr);
  }
  char name[] = "pennonix";
  char* argv[] = {name, nullptr};
  DosInit(1, argv);
  if (!beforeStart) signal(SIGCHLD, SIG_IGN);
  int status = -1;
  const int result = RunToItsEnd("/bin/sh", "exit 3", status);
  if (beforeStart) _exit(result == 0 && status == 3 ? 0 : 1);
  _exit(result != 0 && status == -1 ? 0 : 2);
}

TEST(CommandDeathTest, SigchldIgnoredAtStartIsSetBack) {
  EXPECT_EXIT(ChildStatusWithSigchldIgnored(true), testing::ExitedWithCode(0), "");
}

TEST(CommandDeathTest, AStatusThatCannotBeReadIsAFailedStart) {
  EXPECT_EXIT(ChildStatusWithSigchldIgnored(false), testing::ExitedWithCode(0), "");
}

}  // namespace

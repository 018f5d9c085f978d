// Running commands through the interpreter, and quoting words for it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "platform/posix/tests/posixsupport.h"

namespace {

int RunShell(const std::string& command, int& status) {
  return DosRunCommand("/bin/sh", command, status);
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
    EXPECT_EQ(DosRunCommand(c.interpreter, "exit 0", status), c.result);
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
  ASSERT_EQ(DosRunCommand(shell, "pack  'my file.zip' \"x\" >NUL", status), 0);
  unsetenv("PNX_ARGS_FILE");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFile(scratch.Path("args")), "2|-c|pack  'my file.zip' \"x\" >NUL|")
      << "the environment reaches the interpreter and the command is one argument";
}

TEST(CommandTest, StandardInputIsTheNullDevice) {
  int status = -1;
  ASSERT_EQ(RunShell("test \"$(readlink /proc/self/fd/0)\" = /dev/null", status), 0);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(RunShell("read line; test $? -ne 0", status), 0);
  EXPECT_EQ(status, 0) << "reading gives the end at once";
}

TEST(CommandTest, CtrlCDuringTheCommandDoesNotReachTheProgram) {
  // Without the program ignoring SIGINT meanwhile this kills the test runner.
  int status = -1;
  ASSERT_EQ(RunShell("kill -INT $PPID; kill -QUIT $PPID; exit 4", status), 0);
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

// SIGTERM while a command runs: the command finishes, then the program ends
// with 255.
void TerminatedDuringACommand() {
  RedirectStdout();
  char name[] = "pennonix";
  char* argv[] = {name, nullptr};
  DosInit(1, argv);
  int status = -1;
  DosRunCommand("/bin/sh", "kill -TERM $PPID; sleep 0.1; exit 0", status);
  std::_Exit(status == 0 ? 1 : 2);  // not reached
}

TEST(CommandDeathTest, TerminationDuringACommandEndsAfterIt) {
  EXPECT_EXIT(TerminatedDuringACommand(), testing::ExitedWithCode(255), "");
}

}  // namespace

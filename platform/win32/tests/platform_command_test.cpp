// Tests of quoting for cmd.exe and of commands run through it.
#include <gtest/gtest.h>

#include "platform/dosservices.h"
#include "platform/tests/testcommands.h"
#include "platform/win32/tests/winsupport.h"

namespace {

// Gives an empty string when COMSPEC is not set; the tests then fail on the code 2 that an empty
// interpreter gets, as InterpreterThatCannotStart checks.
std::string Interpreter() {
  return DosGetEnv("COMSPEC").value_or("");
}

// Each value is joined alone, flagged true to be quoted. Blanks, ampersands and carets pass inside
// the quotes, while a percent sign or a double quote anywhere in the value is refused with 123.
TEST(JoinCommand, DoubleQuotesOrRefusal) {
  const struct {
    std::string Value;
    int Code;
    std::string Quoted;
  } cases[] = {
      {"C:\\FILES\\A.ZIP", 0, "\"C:\\FILES\\A.ZIP\""},
      {"C:\\A & B ^ (C) !D; <E>|F.ZIP", 0, "\"C:\\A & B ^ (C) !D; <E>|F.ZIP\""},
      {"", 0, "\"\""},
      {"C:\\DIR\\", 0, "\"C:\\DIR\\\\\""},  // the closing quote stays a quote
      {"100%.ZIP", 123, ""},
      {"%PATH%", 123, ""},
      {"SAY\"HI\".ZIP", 123, ""},
  };
  for (const auto& c : cases) {
    std::string quoted;
    EXPECT_EQ(DosJoinCommand({{c.Value, true}}, quoted), c.Code) << c.Value;
    if (c.Code == 0) {
      EXPECT_EQ(quoted, c.Quoted) << c.Value;
    }
  }
}

TEST(RunCommand, ExitStatusOfTheInterpreter) {
  for (int status : {0, 1, 7, 255}) {
    int exitStatus = -1;
    EXPECT_EQ(RunToItsEnd(Interpreter(), "exit " + std::to_string(status), exitStatus), 0);
    EXPECT_EQ(exitStatus, status);
  }
}

// The names are created by a redirection and read back through the file system, so a character
// that cmd.exe took as syntax would give a missing or differently named file.
TEST(RunCommand, QuotedValuesReachTheCommandLiterally) {
  TempDir dir;
  for (const std::string name : {"A & B.ZIP", "C^D (1) !x!.ZIP", "\x8ERGER.ZIP"}) {
    std::string quoted;
    ASSERT_EQ(DosJoinCommand({{dir.Path(name), true}}, quoted), 0);
    int exitStatus = -1;
    // No blank stands before the redirection sign, because echo would write it too and the file
    // would hold "stamped " instead of "stamped".
    ASSERT_EQ(RunToItsEnd(Interpreter(), "echo stamped>" + quoted, exitStatus), 0) << name;
    EXPECT_EQ(exitStatus, 0);
  }
  EXPECT_EQ(ReadFile(dir.Path() / "A & B.ZIP"), "stamped\r\n");
  EXPECT_EQ(ReadFile(dir.Path() / "C^D (1) !x!.ZIP"), "stamped\r\n");
  EXPECT_EQ(ReadFile(dir.Path() / L"\u00C4RGER.ZIP"), "stamped\r\n");
}

// A missing file gives 2 and a missing directory 3. The status keeps its -1, so a caller can't
// mistake a failed start for an exit.
TEST(RunCommand, InterpreterThatCannotStart) {
  TempDir dir;
  int exitStatus = -1;
  EXPECT_EQ(RunToItsEnd("", "exit 0", exitStatus), 2);
  EXPECT_EQ(RunToItsEnd(dir.Path("NONE.EXE"), "exit 0", exitStatus), 2);
  EXPECT_EQ(RunToItsEnd(dir.Path("NODIR\\NONE.EXE"), "exit 0", exitStatus), 3);
  EXPECT_EQ(exitStatus, -1);
}

}  // namespace

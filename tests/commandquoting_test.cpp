// Tests of the two interpreters' quoting rules: a value put into a template
// in every place a sysop writes a macro must be quoted for that place, or
// refused. That the shells take the values literally is tested with the
// real shells (tests/e2e_shellquoting_test.cpp).
#include "platform/commandquoting.h"

#include <gtest/gtest.h>

#include "tests/commandpieces.h"

namespace {

// Places where the shell would not take a value literally, or where the
// program cannot be sure that it would: refused whatever the value.
TEST(ShellQuoting, UnsafePlacesAreRefused) {
  const char* const places[] = {
      "zip \\@V@",                    // a backslash waits for the value's quote
      "zip \"\\@V@\"",                // ... also in double quotes
      "zip $@V@",                     // $'...' would read escapes
      "zip \"$@V@\"",                 // "$/..." or "${..."
      "zip \"$HOME@V@\"",             // the value would go on with the name
      "zip # @V@",                    // in a comment, a line end would run the rest
      "zip x; #@V@",                  // ... a comment after an operator
      "zip $(dirname @V@)",           // nested quoting
      "zip \"$(echo '@V@')\"",        // ... single quotes inside double ones
      "zip `echo @V@`",               // backticks
      "zip $(echo \"x\") @V@",        // the substitution cannot be read whole
      "zip ${X:-@V@}",                // a parameter with a word of its own
      "zip $'@V@'",                   // quotes with escapes of their own
      "zip $\"@V@\"",                 // locale quotes
      "zip '@V@",                     // a quote that never closes
      "zip \"@V@",                    // ... double
      "zip \"a\" \"@V@ @V@",          // ... after other values
      "eval zip @V@",                 // eval reads the value once more
      "cd /x && \"eval\" 'zip '@V@",  // ... also when its name is quoted
  };
  for (const char* place : places) {
    std::string command;
    EXPECT_EQ(JoinShellCommand(Pieces(place, "/files/A.ZIP"), command), 123) << place;
  }
}

TEST(ShellQuoting, QuotedForTheirPlace) {
  const struct {
    const char* Template;
    const char* Value;
    const char* Command;
  } cases[] = {
      {"zip @V@", "it's", "zip 'it'\\''s'"},
      {"zip '@V@'", "it's", "zip 'it'\\''s'"},
      {"zip \"@V@\"", "a$b`c\"d\\e'f", "zip \"a\\$b\\`c\\\"d\\\\e'f\""},
      {"zip \"it's\" @V@", "x", "zip \"it's\" 'x'"},
      {"zip -z@V@ -y", "/b", "zip -z'/b' -y"},
      {"zip @V@ # comment after the value", "/b", "zip '/b' # comment after the value"},
      {"echo 'unclosed after' @V@ '", "v", "echo 'unclosed after' 'v' '"},
      {"evaluate @V@", "v", "evaluate 'v'"},
  };
  for (const auto& c : cases) {
    std::string command;
    EXPECT_EQ(JoinShellCommand(Pieces(c.Template, c.Value), command), 0) << c.Template;
    EXPECT_EQ(command, c.Command) << c.Template;
  }
}

TEST(CmdQuoting, QuotedForTheirPlaceOrRefused) {
  const struct {
    const char* Template;
    const char* Value;
    int Code;
    const char* Command;  // for the log when refused: the value as it is
  } cases[] = {
      {"zip @V@", "C:\\FILES\\A & B.ZIP", 0, "zip \"C:\\FILES\\A & B.ZIP\""},
      {"zip \"@V@\"", "C:\\FILES\\A & B.ZIP", 0, "zip \"C:\\FILES\\A & B.ZIP\""},
      {"zip \"x @V@ y\"", "A^B (1) !C!", 0, "zip \"x A^B (1) !C! y\""},
      {"zip @V@", "C:\\DIR\\", 0, "zip \"C:\\DIR\\\\\""},
      {"type @V@>>@V@", "C:\\A.ZIP", 0, "type \"C:\\A.ZIP\">>\"C:\\A.ZIP\""},
      {"zip ^\"@V@", "C:\\A.ZIP", 0, "zip ^\"\"C:\\A.ZIP\""},  // ^" is a literal quote
      {"zip @V@", "100%.ZIP", 123, "zip 100%.ZIP"},
      {"zip \"@V@\"", "%PATH%", 123, "zip \"%PATH%\""},
      {"zip @V@", "SAY\"HI\".ZIP", 123, "zip SAY\"HI\".ZIP"},
      {"zip \"@V@\"", "x\" & calc & \"", 123, "zip \"x\" & calc & \"\""},
      {"zip @V@", "new\nline.ZIP", 123, "zip new\nline.ZIP"},
      {"zip \"@V@\"", "cr\rreturn.ZIP", 123, "zip \"cr\rreturn.ZIP\""},
      {"zip ^@V@", "C:\\A.ZIP", 123, "zip ^C:\\A.ZIP"},            // the caret would take the quote
      {"zip %TEMP@V@%", "C:\\A.ZIP", 123, "zip %TEMPC:\\A.ZIP%"},  // in a variable's name
      {"zip \"@V@", "C:\\A.ZIP", 123, "zip \"C:\\A.ZIP"},          // a quote that never closes
      {"zip %TEMP%\\@V@", "A.ZIP", 0, "zip %TEMP%\\\"A.ZIP\""},
  };
  for (const auto& c : cases) {
    std::string command;
    EXPECT_EQ(JoinCmdCommand(Pieces(c.Template, c.Value), command), c.Code) << c.Template;
    EXPECT_EQ(command, c.Command) << c.Template;
  }
}

}  // namespace

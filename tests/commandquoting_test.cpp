// Tests of the two interpreters' quoting rules: a value put into a template
// in every place a sysop writes a macro, then, for the shell, run through
// sh and bash, which must hand the value on literally and run nothing of it.
#include "platform/commandquoting.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testsupport.h"

namespace {

// The template split at each "@V@", the value standing there.
std::vector<DosCommandPiece> Pieces(const std::string& commandTemplate, const std::string& value) {
  std::vector<DosCommandPiece> pieces(1);
  for (size_t at = 0; at < commandTemplate.size();) {
    if (commandTemplate.compare(at, 3, "@V@") == 0) {
      pieces.push_back({value, true});
      pieces.emplace_back();
      at += 3;
    } else {
      pieces.back().Text += commandTemplate[at++];
    }
  }
  return pieces;
}

// Values that try to leave their place.
std::vector<std::string> HostileValues(const std::string& trap) {
  return {
      "plain",
      "with blank",
      "it's",
      "''",
      "\"double\"",
      "$(touch " + trap + ")",
      "`touch " + trap + "`",
      "';touch " + trap + ";'",
      "\";touch " + trap + ";\"",
      "\\';touch " + trap + ";'",
      "\\\";touch " + trap + ";\\\"",
      "$HOME",
      "${HOME}",
      "new\nline;touch " + trap,
      "back\\slash",
      "trailing\\",
      "*",
      "!bang",
      "semi;colon&|<>()",
      "#hash",
      "~tilde",
      "-n",
      "\t tab",
      "\xB0\xDB high bytes",
      "",
  };
}

// Places where the value must arrive as it is: the template prints what
// stands between the two bars.
TEST(ShellQuoting, ValuesArriveLiterally) {
  const struct {
    const char* Template;
    const char* Around;  // what is printed, "|" for the value; "" for the value alone
  } places[] = {
      {"printf '|%s|' @V@", ""},
      {"printf '|%s|' '@V@'", ""},
      {"printf '|%s|' \"@V@\"", ""},
      {"printf '|%s|' x@V@y", "x|y"},
      {"printf '|%s|' 'a b '@V@' c'", "a b | c"},
      {"printf '|%s|' \"it's @V@!\"", "it's |!"},
      {"printf '|%s|' \"${UNSET_PNX}@V@\"", ""},
      {"printf '|%s|' \"$1\"@V@", ""},
      {"printf '|%s|' $(true)@V@", ""},
      {"printf '|%s|' `true`'@V@'", ""},
      {"printf '|%s|' a#@V@", "a#|"},
      {"printf '|%s|' \\\\@V@", "\\|"},
      {"printf '|%s|' \"\\\\\"@V@", "\\|"},
      {"printf '|%s|' @V@@V@", "||"},
  };
  TempDir scratch;
  const std::string trap = scratch / "PWNED";
  for (const char* shell : {"/bin/sh", "/bin/bash"}) {
    for (const auto& place : places) {
      for (const std::string& value : HostileValues(trap)) {
        SCOPED_TRACE(std::string(shell) + " " + place.Template + " with " + value);
        std::string command;
        ASSERT_EQ(JoinShellCommand(Pieces(place.Template, value), command), 0);
        std::string output;
        ASSERT_EQ(RunShell(ShellQuote(shell) + " -c " + ShellQuote(command), &output), 0)
            << command;
        std::string expected;
        for (char c : std::string(place.Around)) {
          if (c == '|') {
            expected += value;
          } else {
            expected += c;
          }
        }
        if (expected.empty()) expected = value;
        EXPECT_EQ(output, "|" + expected + "|") << command;
      }
    }
  }
  EXPECT_FALSE(std::filesystem::exists(trap));
}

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

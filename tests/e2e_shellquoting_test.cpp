// The shell's quoting rule with the real shells: a value put into a
// template in every place a sysop writes a macro, run through sh and bash,
// must arrive literally and run nothing of it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/commandquoting.h"
#include "tests/commandpieces.h"
#include "tests/testsupport.h"

namespace {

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

}  // namespace

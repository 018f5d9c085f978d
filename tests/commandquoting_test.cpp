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
      // Second interpreters, which read the value once more, unquoted.
      "sh -c 'zip '@V@",
      "bash -c \"zip @V@\"",
      "/bin/dash -ec 'zip \"$1\"' sh @V@",
      "ksh -c zip\\ @V@",
      "zsh -c 'zip '@V@",
      "busybox sh -c 'zip '@V@",
      "bash -c'zip '@V@",  // the option and the script in one word
      "su -c 'zip '@V@ bbs",
      "sudo -u bbs zip @V@",
      "ssh bbs zip @V@",
      "xargs zip @V@",
      "env LC_ALL=C sh -c 'zip '@V@",
      "env -S 'zip @V@'",
      "nice -n 5 /usr/bin/bash -c 'zip '@V@",
      "find /files -exec zip @V@ {} \\;",
      "$SHELL -c 'zip '@V@",
      "\"$BASH\" -c 'zip '@V@",
      "trap 'zip '@V@ EXIT",
      "flock /run/x -c 'zip '@V@",
      // A later command of the pipeline reads the value as a command.
      "printf '%s\\n' @V@ | sh",
      "echo @V@ | tee /dev/null | xargs zip",
      "echo @V@ |& bash",
      "bash <<< 'zip '@V@",
      // Arithmetic, where bash evaluates a quoted value as code.
      "(( n = @V@ ))",
      "for ((i = @V@; i < 2; i++)); do zip x; done",
      "echo $(( @V@ + 1 ))",
      "echo \"$(( @V@ ))\"",
      "echo $[ @V@ ]",
      "[[ @V@ -eq 1 ]] && zip x",
      "let n=@V@",
      "declare -i n=@V@",
      "a[@V@]=1",
      "printf -v 'a[@V@]' %s 1",
      "unset \"a[@V@]\"",
      "test -v a[@V@]",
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
      // Near second readers that read nothing again.
      {"sh /usr/local/bin/stamp @V@", "v", "sh /usr/local/bin/stamp 'v'"},
      {"sh -c true; zip @V@", "v", "sh -c true; zip 'v'"},
      {"bash -c true && zip @V@", "v", "bash -c true && zip 'v'"},
      {"zip @V@ 2>&1 | tee /dev/null", "v", "zip 'v' 2>&1 | tee /dev/null"},
      {"find /x -name @V@", "v", "find /x -name 'v'"},
      {"env LC_ALL=C zip @V@", "v", "env LC_ALL=C zip 'v'"},
      {"x=@V@; zip \"$x\"", "v", "x='v'; zip \"$x\""},
      {"zip [x]@V@", "v", "zip [x]'v'"},
      {"cat <<< @V@", "v", "cat <<< 'v'"},
      {"sh -c true || zip @V@", "v", "sh -c true || zip 'v'"},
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
    const char* Command;  // for the log when refused: the value as it is, where
                          // its own place is refused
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
      // Second interpreters, which read the value once more.
      {"cmd /c type @V@", "C:\\A.ZIP", 123, "cmd /c type C:\\A.ZIP"},
      {"CMD.EXE /K \"type @V@\"", "C:\\A.ZIP", 123, "CMD.EXE /K \"type C:\\A.ZIP\""},
      {"C:\\WINDOWS\\system32\\cmd.exe /s /c type @V@", "A", 123,
       "C:\\WINDOWS\\system32\\cmd.exe /s /c type A"},
      {"%ComSpec% /r type @V@", "A", 123, "%ComSpec% /r type A"},
      {"cmd/c type @V@", "A", 123, "cmd/c type A"},
      {"call zip @V@", "A", 123, "call zip A"},
      {"start \"\" /wait zip @V@", "A", 123, "start \"\" /wait zip A"},
      {"for /f %a in ('type @V@') do echo", "A", 123, "for /f %a in ('type A') do echo"},
      {"set /a n=@V@", "A", 123, "set /a n=A"},
      {"set/a n=@V@", "A", 123, "set/a n=A"},
      {"echo @V@ | cmd", "A", 123, "echo \"A\" | cmd"},
      // ... and near ones that read nothing again.
      {"type @V@ & cmd /c ver", "A", 0, "type \"A\" & cmd /c ver"},
      {"set n=@V@", "A", 0, "set n=\"A\""},
      {"echo @V@ | find \"x\"", "A", 0, "echo \"A\" | find \"x\""},
      {"zip @V@ 2>&1 | more", "A", 0, "zip \"A\" 2>&1 | more"},
  };
  for (const auto& c : cases) {
    std::string command;
    EXPECT_EQ(JoinCmdCommand(Pieces(c.Template, c.Value), command), c.Code) << c.Template;
    EXPECT_EQ(command, c.Command) << c.Template;
  }
}

}  // namespace

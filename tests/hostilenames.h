// hostilenames.h: archive names that uploaders choose to make a packer
// command do something else, for the end-to-end tests of both builds. A
// name that tries to run something calls "pwn", which the tests provide as
// a trap: a program that leaves a file behind when it runs.
#pragma once

#include <string>
#include <vector>

// What the Windows build does with a name (the Linux build stamps every one).
enum class WindowsOutcome {
  Stamped,  // handed to its packer as exactly that file
  Refused,  // cannot be quoted for cmd.exe: "DOS ERROR (#123)"
  LeftOut,  // names another file or a device, or no file Windows can open
            // (the checked open refuses it): a log line, no command
};

struct HostileName {
  std::string Name;
  WindowsOutcome Windows;
};

inline std::vector<HostileName> HostileNames() {
  using W = WindowsOutcome;
  return {
      {"plain.ZIP", W::Stamped},
      {"with blank.ZIP", W::Stamped},
      {"  leading blanks.ZIP", W::Stamped},
      {"trailing blank .ZIP", W::Stamped},
      {"quote'd.ZIP", W::Stamped},
      {"'.ZIP", W::Stamped},
      {"'';pwn;''.ZIP", W::Stamped},
      {"x' ; pwn ; '.ZIP", W::Stamped},
      {"x'$(pwn)'.ZIP", W::Stamped},
      {"x\\'$(pwn)\\'.ZIP", W::LeftOut},
      {"double\"quote.ZIP", W::LeftOut},
      {"x\" ; pwn ; \".ZIP", W::LeftOut},
      {"x\"$(pwn)\".ZIP", W::LeftOut},
      {"x\\\";pwn;\\\".ZIP", W::LeftOut},
      {"x\" & pwn & \".ZIP", W::LeftOut},
      {"$(pwn).ZIP", W::Stamped},
      {"`pwn`.ZIP", W::Stamped},
      {"a$(pwn)b.ZIP", W::Stamped},
      {"\\$(pwn).ZIP", W::LeftOut},
      {";pwn;.ZIP", W::Stamped},
      {"&pwn&.ZIP", W::Stamped},
      {"a && pwn && b.ZIP", W::Stamped},
      {"a & pwn & b.ZIP", W::Stamped},
      {"a ^& pwn.ZIP", W::Stamped},
      {"^caret.ZIP", W::Stamped},
      {"|pwn|.ZIP", W::LeftOut},
      {"a || pwn.ZIP", W::LeftOut},
      {"$HOME.ZIP", W::Stamped},
      {"${HOME}.ZIP", W::Stamped},
      {"$$.ZIP", W::Stamped},
      {"$'\\x41'.ZIP", W::LeftOut},
      {"new\nline;pwn.ZIP", W::LeftOut},
      {"cr\rreturn & pwn.ZIP", W::LeftOut},
      {"ctrl-z\x1A.ZIP", W::LeftOut},
      {"esc\x1B[31mred.ZIP", W::LeftOut},
      {"tab\t& pwn.ZIP", W::LeftOut},
      {"back\\slash.ZIP", W::LeftOut},
      {"trailing backslash\\.ZIP", W::LeftOut},
      {"star*.ZIP", W::LeftOut},  // a wildcard names other files
      {"question?.ZIP", W::LeftOut},
      {"[brackets].ZIP", W::Stamped},
      {"{a,b}.ZIP", W::Stamped},
      {"~tilde.ZIP", W::Stamped},
      {"-leading dash.ZIP", W::Stamped},
      {"--help.ZIP", W::Stamped},
      {"#hash.ZIP", W::Stamped},
      {"a #pwn.ZIP", W::Stamped},
      {"a>b.ZIP", W::LeftOut},
      {"a<b.ZIP", W::LeftOut},
      {"2>&1 pwn.ZIP", W::LeftOut},
      {"(paren) & pwn.ZIP", W::Stamped},
      {"!bang!.ZIP", W::Stamped},
      {"!!.ZIP", W::Stamped},
      {"100%.ZIP", W::Refused},
      {"%COMSPEC% pwn.ZIP", W::Refused},
      {"=equals=.ZIP", W::Stamped},
      {"col:on.ZIP", W::LeftOut},
      {"\xC3\x84rger.ZIP", W::Stamped},  // UTF-8, the A umlaut on Windows
      {"\xB0\xDB.ZIP", W::Stamped},      // bytes that are no UTF-8: wine gives them characters
      {"AUX.ZIP", W::LeftOut},
      {"nul.ZIP", W::LeftOut},
      {"Con.ZIP", W::LeftOut},
      {"COM1.ZIP", W::LeftOut},
      {"lpt9.tar.ZIP", W::LeftOut},
      {"PRN .ZIP", W::LeftOut},
      {"COM0.ZIP", W::LeftOut},
      {"com\xC2\xB2.ZIP", W::LeftOut},  // COM², which code page 437 has
      {"LPT\xC2\xB9.txt.ZIP", W::LeftOut},
      {"LPT0.ZIP", W::LeftOut},
      {"CONOUT$.ZIP", W::LeftOut},  // the console
      {"conin$ .ZIP", W::LeftOut},
      {"Clock$.ZIP", W::LeftOut},
      {"COM10.ZIP", W::Stamped},  // no device
      {"CONSOLE.ZIP", W::Stamped},
  };
}

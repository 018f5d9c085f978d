// Tests of the Windows directory search: which entries it reports, whole
// long names as UTF-8, the names it leaves out, and its codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/win32/tests/winsupport.h"

namespace {

// Every name that the search reports, sorted; the code that ended it goes
// into `end`.
std::vector<std::string> Names(const std::string& dir, int& end) {
  std::vector<std::string> names;
  DosSearch search;
  for (end = DosFindFirst(dir, search); end == 0; end = DosFindNext(search)) {
    names.push_back(search.Name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DirectorySearch, ReportsPlainFilesOnly) {
  TempDir dir;
  const std::string longName = "A long name with blanks & more.than.one.dot.ZIP";
  for (const std::string name :
       {"PLAIN.ZIP", "NOEXT", "HIDDEN.ZIP", "SYSTEM.ZIP", "READONLY.ZIP", ".DOTTED.ZIP"}) {
    WriteFile(dir.Path(name), "x");
  }
  WriteFile(dir.Path(longName), "x");
  std::filesystem::create_directory(dir.Path() / "SUBDIR.ZIP");
  Attrib(dir.Path("HIDDEN.ZIP"), "+h");
  Attrib(dir.Path("SYSTEM.ZIP"), "+s");
  Attrib(dir.Path("READONLY.ZIP"), "+r");
  int end = 0;
  EXPECT_EQ(Names(dir.Dir(), end),
            (std::vector<std::string>{longName, "NOEXT", "PLAIN.ZIP", "READONLY.ZIP"}));
  EXPECT_EQ(end, 18);
}

// Whatever the code page holds: every name comes whole, as UTF-8.
TEST(DirectorySearch, NamesComeAsUtf8) {
  TempDir dir;
  WriteFile(dir.Path() / L"\u00C4RGER.ZIP", "x");              // A umlaut
  WriteFile(dir.Path() / L"PRICE\u20AC.ZIP", "x");             // no euro sign in code page 437
  WriteFile(dir.Path() / L"\u65E5\u672C\U0001F600.ZIP", "x");  // CJK and an emoji
  int end = 0;
  EXPECT_EQ(Names(dir.Dir(), end),
            (std::vector<std::string>{"PRICE\xE2\x82\xAC.ZIP", "\xC3\x84RGER.ZIP",
                                      "\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80.ZIP"}));
  EXPECT_EQ(end, 18);
}

// Names that would name another file or a device, checked one by one: a
// program cannot make most of them in a Windows directory to be found.
TEST(DirectorySearch, NamesOfDevicesAndOtherFilesAreLeftOut) {
  const struct {
    const char* Name;
    bool LeftOut;
  } cases[] = {
      {"CON", true},
      {"con.ZIP", true},
      {"Aux.tar.ZIP", true},
      {"NUL .ZIP", true},
      {"PRN   .txt", true},
      {"COM0.ZIP", true},
      {"com9.ZIP", true},
      {"COM\xC2\xB9.ZIP", true},
      {"com\xC2\xB2.ZIP", true},
      {"COM\xC2\xB3", true},
      {"LPT0.ZIP", true},
      {"LPT\xC2\xB9.ZIP", true},
      {"lpt\xC2\xB3.ZIP", true},
      {"CONIN$.ZIP", true},
      {"conout$.ZIP", true},
      {"CONOUT$", true},
      {"Clock$ .ZIP", true},
      {"back\\slash.ZIP", true},
      {"a/b.ZIP", true},
      {"col:on.ZIP", true},
      {"star*.ZIP", true},
      {"half?.ZIP", true},
      {"COM10.ZIP", false},
      {"COM\xC2\xB4.ZIP", false},
      {"LPT.ZIP", false},
      {"CONSOLE.ZIP", false},
      {"CONIN.ZIP", false},
      {"XCON.ZIP", false},
      {"CON_.ZIP", false},
      {"\xC3\x84RGER.ZIP", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HostNameLeftOut(c.Name), c.LeftOut) << c.Name;
}

// A name that UTF-8 cannot hold (half of a character) is found, and left out.
TEST(DirectorySearch, HalfACharacterIsFoundAndLeftOut) {
  TempDir dir;
  const std::wstring half = std::wstring(L"HALF") + static_cast<wchar_t>(0xD800) + L".ZIP";
  WriteFile(dir.Path() / half, "x");
  std::error_code error;
  if (!std::filesystem::exists(dir.Path() / half, error)) {
    GTEST_SKIP() << "this file system holds no such name";
  }
  DosSearch search;
  ASSERT_EQ(DosFindFirst(dir.Dir(), search), 0);
  EXPECT_EQ(search.Name, "HALF?.ZIP");
  EXPECT_TRUE(search.LeftOut);
  DosFindClose(search);
}

TEST(DirectorySearch, CodesForEmptyMissingAndNonDirectories) {
  TempDir dir;
  WriteFile(dir.Path("FILE.TXT"), "x");
  std::filesystem::create_directory(dir.Path() / "EMPTY");
  int end = 0;
  EXPECT_TRUE(Names(dir.Path("EMPTY\\"), end).empty());
  EXPECT_EQ(end, 18);
  Names(dir.Path("MISSING\\"), end);
  EXPECT_EQ(end, 3);
  Names(dir.Path("FILE.TXT\\"), end);
  EXPECT_EQ(end, 3);
}

TEST(DirectorySearch, ClosedBeforeItsEndAndStartedAgain) {
  TempDir dir;
  WriteFile(dir.Path("A.ZIP"), "x");
  WriteFile(dir.Path("B.ZIP"), "x");
  DosSearch search;
  for (int round = 0; round < 20; ++round) {  // more rounds than search slots
    ASSERT_EQ(DosFindFirst(dir.Dir(), search), 0);
    DosFindClose(search);
    EXPECT_EQ(search.Handle, -1);
  }
  EXPECT_EQ(DosFindNext(search), 18);
}

}  // namespace

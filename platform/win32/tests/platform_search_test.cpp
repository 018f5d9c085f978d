// Tests of the Windows directory search: which entries it reports, whole
// long names in code page 437, and its codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/dosservices.h"
#include "platform/win32/tests/winsupport.h"

namespace {

// Every name that the search reports, sorted; the code that ended it goes
// into `end`.
std::vector<std::string> Names(const std::string& dir, int& end) {
  std::vector<std::string> names;
  DosSearch search;
  for (end = DosFindFirst(dir + "*.*", 0x20, search); end == 0; end = DosFindNext(search)) {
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

TEST(DirectorySearch, NamesComeInCodePage437) {
  TempDir dir;
  WriteFile(dir.Path() / L"\u00C4RGER.ZIP", "x");   // A umlaut: 8Eh
  WriteFile(dir.Path() / L"PRICE\u20AC.ZIP", "x");  // no euro sign in the code page
  int end = 0;
  // A name that the code page cannot hold could not be handed on: left out.
  EXPECT_EQ(Names(dir.Dir(), end), std::vector<std::string>{"\x8ERGER.ZIP"});
  EXPECT_EQ(end, 18);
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
    ASSERT_EQ(DosFindFirst(dir.Dir() + "*.*", 0x20, search), 0);
    DosFindClose(search);
    EXPECT_EQ(search.Handle, -1);
  }
  EXPECT_EQ(DosFindNext(search), 18);
}

}  // namespace

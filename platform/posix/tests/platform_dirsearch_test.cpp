// The directory search of the POSIX platform: which entries are reported,
// names taken whole, and the codes at the end and for missing directories.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "platform/posix/tests/posixsupport.h"

namespace {

std::vector<std::string> FindAll(const std::string& dir, int& endCode) {
  std::vector<std::string> names;
  DosSearch search;
  int result = DosFindFirst(dir, search);
  while (result == 0 && names.size() < 100000) {
    names.push_back(search.Name);
    result = DosFindNext(search);
  }
  endCode = result;
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DirSearchTest, ReportsPlainFilesOnly) {
  TempDir scratch;
  WriteFile(scratch.Path("A.ZIP"), "x");
  WriteFile(scratch.Path("noext"), "x");
  WriteFile(scratch.Path("with blank.arj"), "x");
  WriteFile(scratch.Path("new\nline.zip"), "x");
  WriteFile(scratch.Path("\xB0\xFF.lzh"), "x");
  WriteFile(scratch.Path(std::string(255, 'n')), "x");
  WriteFile(scratch.Path(".hidden.zip"), "x");
  std::filesystem::create_directory(scratch.Path("subdir.zip"));
  ASSERT_EQ(mkfifo(scratch.Path("fifo.zip").c_str(), 0600), 0);
  std::filesystem::create_symlink(scratch.Path("A.ZIP"), scratch.Path("link.zip"));
  std::filesystem::create_symlink("subdir.zip", scratch.Path("dirlink.zip"));
  std::filesystem::create_symlink("missing", scratch.Path("dangling.zip"));
  int end = 0;
  const std::vector<std::string> found = FindAll(scratch.Dir(), end);
  const std::vector<std::string> expected = {
      "A.ZIP", "link.zip",       "new\nline.zip", std::string(255, 'n'),
      "noext", "with blank.arj", "\xB0\xFF.lzh"};
  EXPECT_EQ(found, expected);
  EXPECT_EQ(end, 18);
}

// A link is reported only when it leads to a regular file and each link on
// the way has that file's owner or belongs to the user running the program;
// otherwise another user could have root's packer work on root's files.
TEST(DirSearchTest, LinksOnlyUnderTheOwnerRule) {
  if (geteuid() != 0) GTEST_SKIP() << "the links are given away to another user";
  constexpr int kOther = 65534;
  TempDir scratch;
  std::filesystem::create_directory(scratch.Path("area"));
  WriteFile(scratch.Path("roots.zip"), "x");
  WriteFile(scratch.Path("others.zip"), "x");
  ASSERT_EQ(chown(scratch.Path("others.zip").c_str(), kOther, kOther), 0);
  const struct {
    const char* Name;
    std::string Target;
    int Owner;  // of the link
    bool Reported;
  } cases[] = {
      {"A-root-to-root.zip", scratch.Path("roots.zip"), 0, true},
      {"B-root-to-other.zip", scratch.Path("others.zip"), 0, true},
      {"C-other-to-other.zip", scratch.Path("others.zip"), kOther, true},
      {"D-other-to-root.zip", scratch.Path("roots.zip"), kOther, false},
      {"E-other-to-root-link.zip", "A-root-to-root.zip", kOther, false},
      {"F-root-to-other-to-root.zip", "D-other-to-root.zip", 0, false},
      {"G-other-to-missing.zip", scratch.Path("gone.zip"), kOther, false},
  };
  for (const auto& c : cases) {
    const std::string link = scratch.Path("area/") + c.Name;
    ASSERT_EQ(symlink(c.Target.c_str(), link.c_str()), 0);
    ASSERT_EQ(lchown(link.c_str(), c.Owner, c.Owner), 0);
  }
  int end = 0;
  const std::vector<std::string> found = FindAll(scratch.Path("area/"), end);
  for (const auto& c : cases) {
    EXPECT_EQ(std::count(found.begin(), found.end(), c.Name), c.Reported ? 1 : 0) << c.Name;
  }
}

TEST(DirSearchTest, EmptyAndMissingDirectories) {
  TempDir scratch;
  std::filesystem::create_directory(scratch.Path("empty"));
  WriteFile(scratch.Path("file"), "x");
  struct SearchCase {
    const char* what;
    std::string dir;
    int first;
  };
  const SearchCase cases[] = {
      {"empty directory", scratch.Path("empty") + "/", 18},
      {"missing directory", scratch.Path("missing") + "/", 3},
      {"a file as directory", scratch.Path("file") + "/", 3},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    DosSearch search;
    EXPECT_EQ(DosFindFirst(c.dir, search), c.first);
    EXPECT_EQ(DosFindNext(search), 18) << "the search is closed";
  }
}

TEST(DirSearchTest, ManySearchesInARowLeakNothing) {
  TempDir scratch;
  WriteFile(scratch.Path("a"), "x");
  WriteFile(scratch.Path("b"), "x");
  for (int i = 0; i < 200; ++i) {
    int end = 0;
    ASSERT_EQ(FindAll(scratch.Dir(), end).size(), 2u);
    ASSERT_EQ(end, 18);
    DosSearch early;
    ASSERT_EQ(DosFindFirst(scratch.Dir(), early), 0);
    DosFindClose(early);
    EXPECT_EQ(early.Handle, -1);
  }
}

TEST(DirSearchTest, ADirectoryRemovedDuringTheSearchEndsIt) {
  TempDir scratch;
  const std::string dir = scratch.Path("going");
  std::filesystem::create_directory(dir);
  for (int i = 0; i < 50; ++i) WriteFile(dir + "/f" + std::to_string(i), "x");
  DosSearch search;
  ASSERT_EQ(DosFindFirst(dir + "/", search), 0);
  std::filesystem::remove_all(dir);
  int result = 0;
  int count = 0;
  while (result == 0 && count < 1000) {
    result = DosFindNext(search);
    ++count;
  }
  EXPECT_EQ(result, 18);
}

// More entries than one read of the directory gives; two searches of one
// directory at once (the pass's search and a count of the names while the
// index is read) each find every name, by its path and in the area.
TEST(DirSearchTest, ManyEntries) {
  TempDir scratch;
  for (int i = 0; i < 3000; ++i) WriteFile(scratch.Path("F" + std::to_string(i) + ".ZIP"), "");
  int end = 0;
  EXPECT_EQ(FindAll(scratch.Dir(), end).size(), 3000u);
  EXPECT_EQ(end, 18);
  for (bool inArea : {false, true}) {
    SCOPED_TRACE(inArea ? "in the area" : "by its path");
    if (inArea) {
      ASSERT_EQ(DosLockArea(scratch.Dir()), 0);
    }
    DosSearch outer;
    ASSERT_EQ(DosFindFirst(scratch.Dir(), outer), 0);
    size_t outerFound = 1;
    for (int i = 0; i < 1000 && DosFindNext(outer) == 0; ++i) ++outerFound;
    EXPECT_EQ(FindAll(scratch.Dir(), end).size(), 3000u);
    while (DosFindNext(outer) == 0) ++outerFound;
    EXPECT_EQ(outerFound, 3000u);
    if (inArea) DosUnlockArea();
  }
}

}  // namespace

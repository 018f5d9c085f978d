// Tests of the area's directory handle on Windows: while an area is worked,
// its files are found through the directory opened when it began, and no
// Windows program can rename or remove that directory meanwhile.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosservices.h"
#include "platform/win32/tests/winsupport.h"

namespace {

constexpr int kRecord = 13;

std::vector<std::string> Found(const std::string& dir) {
  std::vector<std::string> names;
  DosSearch search;
  for (int code = DosFindFirst(dir, search); code == 0; code = DosFindNext(search)) {
    names.push_back(search.Name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// AREA\ under the root with the files in it (name, bytes), begun as an
// area.
std::string BeginArea(const TempDir& root,
                      const std::vector<std::pair<std::string, std::string>>& files) {
  const std::string dir = root.Path("AREA\\");
  std::filesystem::create_directory(root.Path() / "AREA");
  for (const auto& [name, bytes] : files) WriteFile(dir + name, bytes);
  EXPECT_EQ(DosLockArea(dir), 0);
  return dir;
}

// Every step of an area with its handle held: the search, index files made,
// renamed and erased, attributes, archives; a read-only file is neither
// erased nor renamed over. The directory cannot be renamed away until the
// area ends.
TEST(AreaHandle, TheAreaIsWorkedThroughItsDirectory) {
  TempDir root;
  const std::string dir = BeginArea(root, {{"A.ZIP", "a"}, {"RO.ZIP", "ro"}});
  Attrib(dir + "RO.ZIP", "+r");
  const std::wstring away = (root.Path() / "AWAY").wstring();
  EXPECT_FALSE(MoveFileW((root.Path() / "AREA").wstring().c_str(), away.c_str()));

  EXPECT_EQ(Found(dir), (std::vector<std::string>{"A.ZIP", "RO.ZIP"}));
  std::string created;
  DosHandle handle = -1;
  ASSERT_EQ(DosCreateNewRecords(dir + "FILES.PN$", kRecord, created, handle), 0);
  EXPECT_EQ(created, dir + "FILES.PN$");
  EXPECT_EQ(DosWriteRecord(handle, reinterpret_cast<const uint8_t*>("\x05"
                                                                    "A.ZIP\0\0\0\0\0\0\0")),
            0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(DosRename(created, dir + "FILES.PNX"), 0);
  EXPECT_EQ(ReadFile(dir + "FILES.PNX").substr(0, 6),
            "\x05"
            "A.ZIP");
  EXPECT_EQ(DosRename(dir + "FILES.PNX", dir + "RO.ZIP"), 5);
  EXPECT_EQ(DosErase(dir + "RO.ZIP"), 5);
  EXPECT_EQ(DosErase(dir + "NONE.ZIP"), 2);
  uint16_t attributes = 0;
  ASSERT_EQ(DosGetAttributes(dir + "RO.ZIP", attributes), 0);
  EXPECT_NE(attributes & kAttrReadOnly, 0);
  ASSERT_EQ(DosOpenFile(dir + "A.ZIP", DosAccess::Update, handle), 0);
  EXPECT_EQ(DosHoldFile(handle), 0);
  EXPECT_EQ(DosReleaseFile(handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
  ASSERT_EQ(DosOpenFile(dir + "A.ZIP", DosAccess::State, handle), 0);
  EXPECT_EQ(DosHoldFile(handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(DosErase(dir + "FILES.PNX"), 0);
  EXPECT_EQ(Found(dir), (std::vector<std::string>{"A.ZIP", "RO.ZIP"}));

  DosUnlockArea();
  EXPECT_TRUE(MoveFileW((root.Path() / "AREA").wstring().c_str(), away.c_str()));
  Attrib(root.Path("AWAY\\RO.ZIP"), "-r");
}

// An area whose directory was not there when it began is not found by its
// path later either: a directory that appears meanwhile is not worked.
TEST(AreaHandle, AnAreaThatCouldNotBeOpenedStaysUnfound) {
  TempDir root;
  const std::string dir = root.Path("LATE\\");
  ASSERT_EQ(DosLockArea(dir), 0);  // worked unlocked; the search tells
  std::filesystem::create_directory(root.Path() / "LATE");
  WriteFile(dir + "A.ZIP", "a");
  DosSearch search;
  EXPECT_EQ(DosFindFirst(dir, search), 3);
  uint16_t attributes = 0;
  EXPECT_NE(DosGetAttributes(dir + "A.ZIP", attributes), 0);
  DosHandle handle = -1;
  EXPECT_NE(DosOpenFile(dir + "A.ZIP", DosAccess::Update, handle), 0);
  EXPECT_NE(DosErase(dir + "A.ZIP"), 0);
  EXPECT_EQ(ReadFile(dir + "A.ZIP"), "a");
  DosUnlockArea();
  ASSERT_EQ(DosLockArea(dir), 0);
  EXPECT_EQ(Found(dir), std::vector<std::string>{"A.ZIP"});
  DosUnlockArea();
}

// A packer gets the archive's path: it is handed one only while that path
// names the very file that was opened and checked.
TEST(AreaHandle, APackerGetsOnlyTheCheckedArchivesPath) {
  TempDir root;
  const std::string dir = BeginArea(root, {{"A.ZIP", "a"}, {"OTHER.ZIP", "other"}});
  DosHandle handle = -1;
  ASSERT_EQ(DosOpenFile(dir + "A.ZIP", DosAccess::State, handle), 0);
  EXPECT_TRUE(DosMayHandToPacker(dir + "A.ZIP", handle));
  EXPECT_FALSE(DosMayHandToPacker(dir + "OTHER.ZIP", handle));
  // The name now names another file.
  ASSERT_TRUE(MoveFileW((root.Path() / "AREA/A.ZIP").wstring().c_str(),
                        (root.Path() / "AREA/MOVED.ZIP").wstring().c_str()));
  ASSERT_TRUE(MoveFileW((root.Path() / "AREA/OTHER.ZIP").wstring().c_str(),
                        (root.Path() / "AREA/A.ZIP").wstring().c_str()));
  EXPECT_FALSE(DosMayHandToPacker(dir + "A.ZIP", handle));
  EXPECT_EQ(DosClose(handle), 0);
  DosUnlockArea();
}

}  // namespace

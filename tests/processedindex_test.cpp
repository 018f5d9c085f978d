// Tests of the fast-mode index on real directories: what reaches the disk,
// record by record, and what a lookup finds.
#include "archive/processedindex.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "archive/directorypass.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/texthelpers.h"
#include "tests/testsupport.h"

namespace {

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RunSettings.FastMode = true;
    AreaList.AreaCount = 1;
    AreaList.Areas[1] = dir_.Path().string() + "/";
    CurrentArea = 1;
    std::memset(IndexTable, 0, sizeof IndexTable);
    std::memset(IndexBuffer, 0, sizeof IndexBuffer);
  }
  void Archive(const std::string& name) { WriteFile(dir_ / name, "archive"); }
  std::string Index() { return ReadFile(dir_ / "FILES.PNX"); }

  TempDir dir_;
};

TEST_F(IndexTest, NewDirectoryGetsTheNamesDoneInOrder) {
  ASSERT_TRUE(PrepareIndex());
  EXPECT_EQ(Index(), "");  // created when the directory is reached
  EXPECT_FALSE(IsIndexed("B.ZIP"));
  AddToIndex("B.ZIP");
  EXPECT_FALSE(IsIndexed("A.ZIP"));
  AddToIndex("A.ZIP");
  EXPECT_TRUE(IsIndexed("B.ZIP"));
  RebuildIndex();
  EXPECT_EQ(Index(), IndexRecord("B.ZIP") + IndexRecord("A.ZIP"));
  EXPECT_FALSE(FileExists(dir_ / "FILES.$$$"));
}

TEST_F(IndexTest, DeletedArchivesAndEmptyOrOverlongRecordsDropOut) {
  Archive("KEEP1.ZIP");
  Archive("KEEP2.ZIP");
  std::string overlong = IndexRecord("X");
  overlong[0] = 13;
  WriteFile(dir_ / "FILES.PNX", IndexRecord("KEEP1.ZIP") + IndexRecord("GONE.ZIP") +
                                    IndexRecord("") + overlong + IndexRecord("..") +
                                    IndexRecord("KEEP2.ZIP"));
  ASSERT_TRUE(PrepareIndex());
  EXPECT_TRUE(IsIndexed("KEEP2.ZIP"));
  EXPECT_FALSE(IsIndexed("GONE.ZIP"));
  RebuildIndex();
  EXPECT_EQ(Index(), IndexRecord("KEEP1.ZIP") + IndexRecord("KEEP2.ZIP"));
}

TEST_F(IndexTest, MoreEntriesThanTheTableKeepTheirOrder) {
  std::string old;
  for (int i = 1; i <= 305; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    Archive(name);
    old += IndexRecord(name);
  }
  WriteFile(dir_ / "FILES.PNX", old);
  ASSERT_TRUE(PrepareIndex());
  EXPECT_EQ(IndexCount, 300);
  EXPECT_TRUE(IsIndexed("F1.ZIP"));
  EXPECT_TRUE(IsIndexed("F305.ZIP"));
  AddToIndex("NEW.ZIP");
  RebuildIndex();
  // The new name takes the tail of the record read last.
  EXPECT_EQ(Index(), old + IndexRecord("NEW.ZIP", "P"));
}

// Bytes after a name are what the record they come from held before: a slot
// of the table keeps the tail of a longer name of an earlier directory, and
// a new name takes the tail of the record read or written last.
TEST_F(IndexTest, TailBytesAreWrittenAsTheyStand) {
  Archive("LONGNAME.ZIP");
  WriteFile(dir_ / "FILES.PNX", IndexRecord("LONGNAME.ZIP"));
  ASSERT_TRUE(PrepareIndex());
  RebuildIndex();
  EXPECT_EQ(Index(), IndexRecord("LONGNAME.ZIP"));

  TempDir second;
  AreaList.Areas[1] = second.Path().string() + "/";
  WriteFile(second / "A.ZIP", "archive");
  WriteFile(second / "FILES.PNX", IndexRecord("A.ZIP", "12345678"));
  ASSERT_TRUE(PrepareIndex());
  AddToIndex("B.Z");
  RebuildIndex();
  EXPECT_EQ(ReadFile(second / "FILES.PNX"),
            IndexRecord("A.ZIP", "AME.ZIP") + IndexRecord("B.Z", "IP12345678"));
}

TEST_F(IndexTest, NamesCompareByteForByte) {
  ASSERT_TRUE(PrepareIndex());
  EXPECT_TRUE(AddToIndex("lower.zip"));
  EXPECT_TRUE(IsIndexed("lower.zip"));
  EXPECT_FALSE(IsIndexed("LOWER.ZIP"));
  EXPECT_TRUE(AddToIndex("a-long-name.ZIP"));
  EXPECT_TRUE(IsIndexed("a-long-name.ZIP"));
  EXPECT_FALSE(IsIndexed("A-LONG-NAME.ZIP"));
  RebuildIndex();
  EXPECT_EQ(Index(), IndexRecord("lower.zip"));
  WriteFile(dir_ / "lower.zip", "archive");
  WriteFile(dir_ / "a-long-name.ZIP", "archive");
  ASSERT_TRUE(PrepareIndex());  // found again on the next run
  EXPECT_TRUE(IsIndexed("lower.zip"));
  EXPECT_TRUE(IsIndexed("a-long-name.ZIP"));
  RebuildIndex();
}

// One record of "FILES.PNL": the length byte and the name.
std::string LongRecord(const std::string& name) {
  return static_cast<char>(name.size()) + name;
}

// Names of 13 bytes and more go to "FILES.PNL", which "FILES.PNX" readers
// never see; it lives and dies with the index.
TEST_F(IndexTest, LongNamesGoToTheirOwnFile) {
  const std::string longest(255, 'L');
  Archive("SHORT.ZIP");
  Archive("TWELVE__.ZIP");
  Archive("THIRTEEN_.ZIP");
  Archive("a name with blanks.zip");
  Archive(longest);
  ASSERT_TRUE(PrepareIndex());
  for (const char* name :
       {"SHORT.ZIP", "THIRTEEN_.ZIP", "TWELVE__.ZIP", "a name with blanks.zip"}) {
    EXPECT_FALSE(IsIndexed(name));
    EXPECT_TRUE(AddToIndex(name));
  }
  EXPECT_TRUE(AddToIndex(longest));
  EXPECT_FALSE(AddToIndex(std::string(256, 'L')));  // no index file holds it
  EXPECT_FALSE(AddToIndex(""));
  RebuildIndex();
  EXPECT_EQ(Index(), IndexRecord("SHORT.ZIP") + IndexRecord("TWELVE__.ZIP"));
  const std::string longNames =
      LongRecord("THIRTEEN_.ZIP") + LongRecord("a name with blanks.zip") + LongRecord(longest);
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"), longNames);

  // The next run finds them all; a new long name comes after the old ones.
  Archive("another long name.ZIP");
  ASSERT_TRUE(PrepareIndex());
  EXPECT_TRUE(IsIndexed("THIRTEEN_.ZIP"));
  EXPECT_TRUE(IsIndexed(longest));
  EXPECT_FALSE(IsIndexed("another long name.ZIP"));
  AddToIndex("another long name.ZIP");
  RebuildIndex();
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"), longNames + LongRecord("another long name.ZIP"));

  // The archives of deleted or renamed long names drop out, and with the
  // last of them the file.
  std::filesystem::remove(dir_ / "THIRTEEN_.ZIP");
  std::filesystem::remove(dir_ / "another long name.ZIP");
  ASSERT_TRUE(PrepareIndex());
  RebuildIndex();
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"),
            LongRecord("a name with blanks.zip") + LongRecord(longest));
  std::filesystem::remove(dir_ / "a name with blanks.zip");
  std::filesystem::remove(dir_ / longest);
  ASSERT_TRUE(PrepareIndex());
  RebuildIndex();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "FILES.PNL"));
  EXPECT_EQ(Index(), IndexRecord("SHORT.ZIP") + IndexRecord("TWELVE__.ZIP"));
}

// Records that name no long name are dropped; a directory that never had a
// long name gets no "FILES.PNL".
TEST_F(IndexTest, LongNameRecordsThatNameNoArchiveDropOut) {
  Archive("KEEP THIS ONE.ZIP");
  Archive("A.ZIP");
  WriteFile(dir_ / "FILES.PNL",
            LongRecord("") + LongRecord("A.ZIP") + LongRecord("GONE LONG NAME.ZIP") +
                LongRecord("KEEP THIS ONE.ZIP") + LongRecord("KEEP THIS ONE.ZIP"));
  ASSERT_TRUE(PrepareIndex());
  EXPECT_FALSE(IsIndexed("A.ZIP"));  // too short for this file
  EXPECT_TRUE(IsIndexed("KEEP THIS ONE.ZIP"));
  RebuildIndex();
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"), LongRecord("KEEP THIS ONE.ZIP"));

  TempDir second;
  AreaList.Areas[1] = second.Path().string() + "/";
  WriteFile(second / "A.ZIP", "archive");
  ASSERT_TRUE(PrepareIndex());
  AddToIndex("A.ZIP");
  RebuildIndex();
  EXPECT_FALSE(std::filesystem::exists(second / "FILES.PNL"));
}

// "FILES.PNL" keeps its owner and mode; a new one gets those of "FILES.PNX".
// An uploaded file under the rebuild's first name stays as it was.
TEST_F(IndexTest, LongNamesKeepOwnerAndModeAndLeaveOtherFilesAlone) {
  const bool root = geteuid() == 0;
  Archive("A LONG NAME 1.ZIP");
  Archive("A LONG NAME 2.ZIP");
  WriteFile(dir_ / "FILES.PL$", "uploaded");
  WriteFile(dir_ / "FILES.PNX", "");
  ASSERT_EQ(chmod((dir_ / "FILES.PNX").c_str(), 0604), 0);
  ASSERT_TRUE(PrepareIndex());
  AddToIndex("A LONG NAME 1.ZIP");
  RebuildIndex();
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "FILES.PNL").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  if (root) {
    ASSERT_EQ(chown((dir_ / "FILES.PNL").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod((dir_ / "FILES.PNL").c_str(), 0640), 0);
  ASSERT_TRUE(PrepareIndex());
  AddToIndex("A LONG NAME 2.ZIP");
  RebuildIndex();
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"),
            LongRecord("A LONG NAME 1.ZIP") + LongRecord("A LONG NAME 2.ZIP"));
  ASSERT_EQ(stat((dir_ / "FILES.PNL").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  EXPECT_EQ(ReadFile(dir_ / "FILES.PL$"), "uploaded");
}

// A "FILES.PNL" that is no plain file makes the index unusable, and nothing
// is made for it; an incomplete last record ends the run as in "FILES.PNX".
TEST_F(IndexTest, LongNamesThatCannotBeReadLeaveTheDirectoryAlone) {
  std::filesystem::create_directory(dir_ / "FILES.PNL");
  EXPECT_FALSE(PrepareIndex());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "FILES.PNX"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "FILES.$$$"));
  std::filesystem::remove(dir_ / "FILES.PNL");
  Archive("A LONG NAME.ZIP");
  WriteFile(dir_ / "FILES.PNL", LongRecord("A LONG NAME.ZIP").substr(0, 10));
  EXPECT_EXIT(PrepareIndex(), ::testing::ExitedWithCode(100), "");
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"), LongRecord("A LONG NAME.ZIP").substr(0, 10));
}

TEST_F(IndexTest, OutsideFastModeNothingIsIndexed) {
  RunSettings.FastMode = false;
  EXPECT_FALSE(IsIndexed("A.ZIP"));
}

TEST_F(IndexTest, IndexThatCannotBeOpenedOrCreated) {
  AreaList.Areas[1] = dir_ / "missing" + "/";
  EXPECT_FALSE(PrepareIndex());
  AreaList.Areas[1] = dir_.Path().string() + "/";
  std::filesystem::create_directory(dir_ / "FILES.PNX");
  EXPECT_FALSE(PrepareIndex());
  EXPECT_FALSE(FileExists(dir_ / "FILES.$$$"));
}

TEST_F(IndexTest, ReadOnlyIndexIsLeftAlone) {
  Archive("A.ZIP");
  WriteFile(dir_ / "FILES.PNX", IndexRecord("A.ZIP"));
  RunShell("chmod a-w " + ShellQuote(dir_ / "FILES.PNX"));
  EXPECT_FALSE(PrepareIndex());
  EXPECT_EQ(Index(), IndexRecord("A.ZIP"));
}

TEST_F(IndexTest, LeftoverCompanionFileIsEmptied) {
  WriteFile(dir_ / "FILES.$$$", IndexRecord("OLD.ZIP"));
  ASSERT_TRUE(PrepareIndex());
  EXPECT_FALSE(IsIndexed("OLD.ZIP"));
  RebuildIndex();
  EXPECT_EQ(Index(), "");
}

// A companion file that is no plain file makes the index unusable; a
// "FILES.PNX" made on the way is taken back, an old one stays as it is.
TEST_F(IndexTest, CompanionThatIsNoPlainFileLeavesTheDirectoryAlone) {
  std::filesystem::create_directory(dir_ / "FILES.$$$");
  EXPECT_FALSE(PrepareIndex());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "FILES.PNX"));
  Archive("A.ZIP");
  WriteFile(dir_ / "FILES.PNX", IndexRecord("A.ZIP"));
  EXPECT_FALSE(PrepareIndex());
  EXPECT_EQ(Index(), IndexRecord("A.ZIP"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "FILES.$$$"));
}

// An uploaded file under the rebuild's first name stays as it was; the new
// index keeps the owner and mode of the one it replaces.
TEST_F(IndexTest, RebuildLeavesOtherFilesAloneAndKeepsOwnerAndMode) {
  Archive("A.ZIP");
  WriteFile(dir_ / "FILES.PN$", "uploaded");
  WriteFile(dir_ / "FILES.PNX", IndexRecord("A.ZIP"));
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown((dir_ / "FILES.PNX").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod((dir_ / "FILES.PNX").c_str(), 0640), 0);
  ASSERT_TRUE(PrepareIndex());
  AddToIndex("B.ZIP");
  RebuildIndex();
  EXPECT_EQ(Index(), IndexRecord("A.ZIP") + IndexRecord("B.ZIP"));
  EXPECT_EQ(ReadFile(dir_ / "FILES.PN$"), "uploaded");
  struct stat info {};
  ASSERT_EQ(stat((dir_ / "FILES.PNX").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.ZIP", "FILES.PN$", "FILES.PNX"}));
}

TEST_F(IndexTest, IncompleteLastRecordEndsTheRunWithCode100) {
  Archive("A.ZIP");
  WriteFile(dir_ / "FILES.PNX", IndexRecord("A.ZIP") + "x");
  EXPECT_EXIT(PrepareIndex(), ::testing::ExitedWithCode(100), "");
  EXPECT_EQ(Index(), IndexRecord("A.ZIP") + "x");
}

}  // namespace

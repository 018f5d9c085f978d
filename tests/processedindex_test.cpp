// Tests of the fast-mode index on real directories: what reaches the disk,
// record by record, and what a lookup finds.
#include "archive/processedindex.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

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
    std::memset(IndexTable, 0, sizeof IndexTable);
    std::memset(IndexBuffer, 0, sizeof IndexBuffer);
  }
  void Archive(const std::string& name) { WriteFile(dir_ / name, "archive"); }
  std::string Index() { return ReadFile(dir_ / "FILES.PNX"); }

  TempDir dir_;
};

TEST_F(IndexTest, NewDirectoryGetsTheNamesDoneInOrder) {
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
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

TEST_F(IndexTest, MoreEntriesThanTheTableKeepTheirOrder) {
  std::string old;
  for (int i = 1; i <= 305; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    Archive(name);
    old += IndexRecord(name);
  }
  WriteFile(dir_ / "FILES.PNX", old);
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  EXPECT_EQ(IndexCount, 300);
  EXPECT_TRUE(IsIndexed("F1.ZIP"));
  EXPECT_TRUE(IsIndexed("F305.ZIP"));
  AddToIndex("NEW.ZIP");
  RebuildIndex();
  // The new name takes the tail of the record read last.
  EXPECT_EQ(Index(), old + IndexRecord("NEW.ZIP", "P"));
}

// The old entries beyond the table reach the new index as they were read,
// all 13 bytes of each, in their order, over more than one chunk of the
// copy; one of the old form is written in code page 437 (its bytes after
// the shorter name stay as they were), one whose archive is gone drops out.
// A name done in the pass takes them through "FILES.$$$"; without one they
// go straight into the new index.
TEST_F(IndexTest, EntriesBeyondTheTableAreWrittenAsTheyWereRead) {
  const std::string umlaut = "\xC3\x84.ZIP";  // Ä.ZIP
  for (const bool added : {true, false}) {
    SCOPED_TRACE(added ? "a name done in the pass" : "entries only dropped");
    std::filesystem::remove_all(dir_.Path());
    std::filesystem::create_directories(dir_.Path());
    std::string old;
    std::string kept;
    for (int i = 1; i <= 1500; ++i) {
      const std::string name = "F" + std::to_string(i) + ".ZIP";
      std::string record = IndexRecord(name, i > 300 ? std::to_string(i % 7) + "TAIL" : "");
      std::string written = record;
      if (i == 700 || i == 1400) {
        record = IndexRecord(umlaut + std::to_string(i), "ab");
        written = IndexRecord("\x8E.ZIP" + std::to_string(i), std::string(1, record[9]) + "ab");
        Archive(umlaut + std::to_string(i));
      } else if (i != 1200) {
        Archive(name);
      }
      old += record;
      if (i != 1200) kept += written;
    }
    WriteFile(dir_ / "FILES.PNX", old);
    ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
    EXPECT_EQ(IndexCount, 300);
    EXPECT_TRUE(IsIndexed(umlaut + "1400"));
    // F1200.ZIP, whose archive is gone, drops out at the rebuild.
    if (added) AddToIndex("NEW.ZIP");
    RebuildIndex();
    const std::string index = Index();
    ASSERT_EQ(index.size(), kept.size() + (added ? 13u : 0u));
    EXPECT_TRUE(index.compare(0, kept.size(), kept) == 0);
    if (added) {
      EXPECT_EQ(index.substr(kept.size(), 8), "\x07NEW.ZIP");
    }
    EXPECT_FALSE(FileExists(dir_ / "FILES.$$$"));
  }
}

// The names are held once, however long the index: each name's bytes and
// one more, a table of at most 10 bytes a name, and the blocks and buffers
// that a small index needs too. The old entries beyond the table are not
// held a second time.
TEST_F(IndexTest, TheNamesAreHeldOnce) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator is not the one counted here";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the sanitizer's allocator is not the one counted here";
#endif
#endif
  constexpr size_t kNames = 60000;  // 11 bytes each
  std::string old;
  for (size_t i = 0; i < kNames; ++i) old += IndexRecord("F" + std::to_string(100000 + i) + ".ZIP");
  WriteFile(dir_ / "FILES.PNX", old);
  const auto inUse = [] {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  const size_t before = inUse();
  // Every entry kept as it stands, without looking up its archive.
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1], false));
  const size_t held = inUse() - before;
  EXPECT_LE(held, kNames * (12 + 10) + 192 * 1024);
  EXPECT_TRUE(IsIndexed("F100000.ZIP"));
  EXPECT_TRUE(IsIndexed("F159999.ZIP"));
  AddToIndex("NEW.ZIP");
  RebuildIndex();
  EXPECT_EQ(Index().substr(0, old.size()), old);
  EXPECT_EQ(Index().size(), old.size() + 13);
}

// Bytes after a name are what the record they come from held before: a slot
// of the table keeps the tail of a longer name of an earlier directory, and
// a new name takes the tail of the record read or written last.
TEST_F(IndexTest, TailBytesAreWrittenAsTheyStand) {
  Archive("LONGNAME.ZIP");
  WriteFile(dir_ / "FILES.PNX", IndexRecord("LONGNAME.ZIP"));
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  RebuildIndex();
  EXPECT_EQ(Index(), IndexRecord("LONGNAME.ZIP"));

  TempDir second;
  AreaList.Areas[1] = second.Path().string() + "/";
  WriteFile(second / "A.ZIP", "archive");
  WriteFile(second / "FILES.PNX", IndexRecord("A.ZIP", "12345678"));
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  AddToIndex("B.Z");
  RebuildIndex();
  EXPECT_EQ(ReadFile(second / "FILES.PNX"),
            IndexRecord("A.ZIP", "AME.ZIP") + IndexRecord("B.Z", "IP12345678"));
}

TEST_F(IndexTest, NamesCompareByteForByte) {
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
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
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));  // found again on the next run
  EXPECT_TRUE(IsIndexed("lower.zip"));
  EXPECT_TRUE(IsIndexed("a-long-name.ZIP"));
  RebuildIndex();
}

// One record of "FILES.PNL": the length byte and the name.
std::string LongRecord(const std::string& name) {
  return static_cast<char>(name.size()) + name;
}

std::string ShortRecord(const std::string& name) {
  return IndexRecord(name);
}

// The two index files of a directory: "FILES.PNX" and the long names'
// "FILES.PNL", each with two names that go into it, its record, and the name
// the rebuild tries first for its new file.
struct IndexFileCase {
  const char* File;
  const char* Temporary;
  std::string First;
  std::string Second;
  std::string (*Record)(const std::string& name);
};

void PrintTo(const IndexFileCase& c, std::ostream* out) {
  *out << c.File;
}

class IndexFileTest : public IndexTest, public ::testing::WithParamInterface<IndexFileCase> {
 protected:
  std::string Written() { return ReadFile(dir_ / GetParam().File); }
  unsigned Mode() {
    struct stat info {};
    EXPECT_EQ(stat((dir_ / GetParam().File).c_str(), &info), 0);
    return info.st_mode & 07777;
  }
};

// The rebuilt file keeps the owner and mode of the one it replaces (a first
// "FILES.PNL" those of "FILES.PNX"); an uploaded file under the rebuild's
// first name stays as it was, and nothing else is left behind.
TEST_P(IndexFileTest, RebuildKeepsOwnerAndModeAndLeavesOtherFilesAlone) {
  const IndexFileCase& c = GetParam();
  const bool root = geteuid() == 0;
  Archive(c.First);
  Archive(c.Second);
  WriteFile(dir_ / c.Temporary, "uploaded");
  WriteFile(dir_ / "FILES.PNX", "");
  ASSERT_EQ(chmod((dir_ / "FILES.PNX").c_str(), 0604), 0);
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  AddToIndex(c.First);
  RebuildIndex();
  EXPECT_EQ(Written(), c.Record(c.First));
  EXPECT_EQ(Mode(), 0604u);
  const std::string file = dir_ / c.File;
  if (root) {
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  AddToIndex(c.Second);
  RebuildIndex();
  EXPECT_EQ(Written(), c.Record(c.First) + c.Record(c.Second));
  EXPECT_EQ(Mode(), 0640u);
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  EXPECT_EQ(ReadFile(dir_ / c.Temporary), "uploaded");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::vector<std::string> expected = {c.First, c.Second, c.Temporary, "FILES.PNX", c.File};
  std::sort(names.begin(), names.end());
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(names, expected);
}

// An index file that is not whole records is damaged, whoever made it: the
// directory is worked as if it had no index (the archive it names is not
// found), and the rebuild writes a whole file of the names done now. A file
// far longer than the directory could need is judged by its size, without
// reading it.
TEST_P(IndexFileTest, DamagedFileIsWorkedAsIfThereWereNone) {
  const IndexFileCase& c = GetParam();
  const bool shortNames = std::string(c.File) == "FILES.PNX";
  const std::string record = c.Record(c.First);
  std::string badLength = record;
  badLength[0] = shortNames ? 13 : 0;
  const std::string tooMany = "too many";  // a sparse file, made below
  const struct {
    const char* Kind;
    std::string Bytes;
  } damages[] = {
      {"a byte after the last record", record + "x"},
      {"the last record cut short", record + record.substr(0, 10)},
      {"a length byte the file cannot hold", record + badLength},
      {"a length byte of 255 at the end", record + std::string(1, '\xFF') + "ABC"},
      {"more records than the directory could hold", tooMany},
  };
  Archive(c.First);
  Archive(c.Second);
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.Kind);
    if (damage.Bytes == tooMany) {
      WriteFile(dir_ / c.File, record);
      // Holes only, a whole number of records of either file.
      std::filesystem::resize_file(dir_ / c.File, 13u * 14u * 110000u);
    } else {
      WriteFile(dir_ / c.File, damage.Bytes);
    }
    ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
    ASSERT_NE(DamagedIndexFile(), nullptr);
    EXPECT_EQ(std::string(DamagedIndexFile()), c.File);
    EXPECT_FALSE(IsIndexed(c.First));
    AddToIndex(c.Second);
    RebuildIndex();
    EXPECT_EQ(Written(), c.Record(c.Second));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "FILES.$$$"));
    // Whole again: the next run goes by it.
    ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
    EXPECT_EQ(DamagedIndexFile(), nullptr);
    EXPECT_TRUE(IsIndexed(c.Second));
    RebuildIndex();
  }
}

// A break while the index is read (the pass takes the breaks itself then)
// gives the index up before anything is written: a rebuild would drop the
// entries not read yet.
void PrepareWithABreakPending(const std::string& dir) {
  if (std::freopen("/dev/null", "w", stdout) == nullptr) _exit(2);
  char name[] = "pennonix";
  char* argv[] = {name, nullptr};
  DosInit(1, argv);
  DosDeferBreaks();
  kill(getpid(), SIGTERM);
  if (!DosBreakPending()) _exit(3);
  const bool prepared = PrepareIndex(dir);
  _exit(prepared || std::filesystem::exists(dir + "FILES.$$$") ? 1 : 7);
}

TEST_F(IndexTest, BreakWhileTheIndexIsReadGivesItUp) {
  Archive("A.ZIP");
  const std::string records = IndexRecord("A.ZIP") + std::string(60000 * kIndexRecordSize, '\0');
  WriteFile(dir_ / "FILES.PNX", records);
  EXPECT_EXIT(PrepareWithABreakPending(AreaList.Areas[1]), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(Index(), records);
}

// An index holds the records of archives deleted since it was written: far
// more of them than the directory has names left is no damage yet.
TEST_F(IndexTest, ManyRecordsOfDeletedArchivesAreNoDamage) {
  Archive("A.ZIP");
  std::string records(65536 * kIndexRecordSize, '\0');
  records += IndexRecord("A.ZIP");
  WriteFile(dir_ / "FILES.PNX", records);
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  EXPECT_EQ(DamagedIndexFile(), nullptr);
  EXPECT_TRUE(IsIndexed("A.ZIP"));
  RebuildIndex();
  EXPECT_EQ(Index(), IndexRecord("A.ZIP"));
}

INSTANTIATE_TEST_SUITE_P(
    IndexFiles, IndexFileTest,
    ::testing::Values(IndexFileCase{"FILES.PNX", "FILES.PN$", "A.ZIP", "B.ZIP", ShortRecord},
                      IndexFileCase{"FILES.PNL", "FILES.PL$", "A LONG NAME 1.ZIP",
                                    "A LONG NAME 2.ZIP", LongRecord}),
    [](const auto& param) { return std::string(param.param.File).substr(6); });

// Records that name no archive of the directory drop out at the rebuild, and
// so do empty ones in "FILES.PNX" and a second record of a name. (Until the
// rebuild a gone entry still counts: a pass looks up only the names its
// listing found.)
TEST_F(IndexTest, RecordsThatNameNoArchiveDropOut) {
  const struct {
    const char* File;
    std::vector<std::string> Archives;
    std::string Records;
    std::vector<std::string> Found;
    std::vector<std::string> NotFound;
    std::string Kept;
  } cases[] = {
      {"FILES.PNX",
       {"KEEP1.ZIP", "KEEP2.ZIP"},
       IndexRecord("KEEP1.ZIP") + IndexRecord("GONE.ZIP") + IndexRecord("") + IndexRecord("..") +
           IndexRecord("KEEP2.ZIP"),
       {"KEEP2.ZIP"},
       {"OTHER.ZIP"},
       IndexRecord("KEEP1.ZIP") + IndexRecord("KEEP2.ZIP")},
      {"FILES.PNL",
       {"KEEP THIS ONE.ZIP", "A.ZIP"},
       LongRecord("GONE LONG NAME.ZIP") + LongRecord("KEEP THIS ONE.ZIP") +
           LongRecord("KEEP THIS ONE.ZIP"),
       {"KEEP THIS ONE.ZIP"},
       {"A.ZIP"},
       LongRecord("KEEP THIS ONE.ZIP")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    TempDir area;
    AreaList.Areas[1] = area.Path().string() + "/";
    for (const std::string& name : c.Archives) WriteFile(area / name, "archive");
    WriteFile(area / c.File, c.Records);
    ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
    for (const std::string& name : c.Found) EXPECT_TRUE(IsIndexed(name)) << name;
    for (const std::string& name : c.NotFound) EXPECT_FALSE(IsIndexed(name)) << name;
    RebuildIndex();
    EXPECT_EQ(ReadFile(area / c.File), c.Kept);
  }
}

// Stamping one named file keeps every entry as it stands, without looking
// their archives up (the next pass drops those that are gone), and a name
// that is recorded already stays one entry.
TEST_F(IndexTest, KeepingEveryEntryLooksNoArchiveUp) {
  WriteFile(dir_ / "FILES.PNX", IndexRecord("GONE.ZIP") + IndexRecord("AGAIN.ZIP"));
  WriteFile(dir_ / "FILES.PNL", LongRecord("A GONE LONG NAME.ZIP"));
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1], false));
  EXPECT_TRUE(IsIndexed("GONE.ZIP"));
  EXPECT_TRUE(IsIndexed("A GONE LONG NAME.ZIP"));
  EXPECT_TRUE(AddToIndex("AGAIN.ZIP"));
  EXPECT_TRUE(AddToIndex("UPLOAD.ZIP"));
  RebuildIndex();
  EXPECT_EQ(Index(),
            IndexRecord("GONE.ZIP") + IndexRecord("AGAIN.ZIP") + IndexRecord("UPLOAD.ZIP"));
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"), LongRecord("A GONE LONG NAME.ZIP"));
}

// A directory that never had a long name gets no "FILES.PNL".
TEST_F(IndexTest, NoLongNamesNoLongNameFile) {
  Archive("A.ZIP");
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  AddToIndex("A.ZIP");
  RebuildIndex();
  EXPECT_EQ(Index(), IndexRecord("A.ZIP"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "FILES.PNL"));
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
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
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
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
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
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  RebuildIndex();
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"),
            LongRecord("a name with blanks.zip") + LongRecord(longest));
  std::filesystem::remove(dir_ / "a name with blanks.zip");
  std::filesystem::remove(dir_ / longest);
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  RebuildIndex();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "FILES.PNL"));
  EXPECT_EQ(Index(), IndexRecord("SHORT.ZIP") + IndexRecord("TWELVE__.ZIP"));
}

// One form on every host: a name whose every character code page 437 has,
// in at most 12 bytes of it, goes into "FILES.PNX" in that code page; any
// other name into "FILES.PNL" as it is (UTF-8, or the bytes of a name that
// is not UTF-8). The short names come in growing length, so that no record
// takes the tail of a longer one before it.
TEST_F(IndexTest, EveryNameGoesIntoItsOneForm) {
  const struct {
    const char* Name;
    std::string Short;  // the "FILES.PNX" record's name; empty: in "FILES.PNL"
  } cases[] = {
      {"\xCE\xB1\xCF\x80.ZIP", "\xE0\xE3.ZIP"},  // Greek απ: both are there
      {"GAME.ZIP", "GAME.ZIP"},
      {"\xC3\x84rger.ZIP", "\x8Erger.ZIP"},  // Ä
      {"\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC"
       "12.ZIP",
       "\x8E\x99\x9A\x84\x94\x81"
       "12.ZIP"},
      {"\xCE\xB1\xCE\xB2.ZIP", ""},          // Greek αβ: β is not there
      {"\xD0\x96.ZIP", ""},                  // Cyrillic Ж
      {"\xE6\x97\xA5\xE6\x9C\xAC.ZIP", ""},  // 日本
      {"\xF0\x9F\x98\x80.ZIP", ""},          // an emoji
      {"Gr\xC3\xBC\xC3\x9F"
       "e aus K\xC3\xB6ln.ZIP",
       ""},                  // 18 characters
      {"\xC4rger.ZIP", ""},  // not UTF-8
  };
  std::string pnx;
  std::string pnl;
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  for (const auto& c : cases) {
    Archive(c.Name);
    EXPECT_TRUE(AddToIndex(c.Name)) << c.Name;
    (c.Short.empty() ? pnl : pnx) += c.Short.empty() ? LongRecord(c.Name) : IndexRecord(c.Short);
  }
  RebuildIndex();
  EXPECT_EQ(Index(), pnx);
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"), pnl);
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  for (const auto& c : cases) EXPECT_TRUE(IsIndexed(c.Name)) << c.Name;
  RebuildIndex();
  EXPECT_EQ(Index(), pnx);
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"), pnl);
}

// Entries as earlier versions wrote them count, and the next rebuild writes
// them in the one form: the Linux build's UTF-8 bytes of a short name in
// "FILES.PNX", the Windows build's code page 437 of a long one in
// "FILES.PNL".
TEST_F(IndexTest, EntriesOfTheOldFormCountAndAreRewritten) {
  const std::string umlaut = "\xC3\x84rger.ZIP";                // Ärger.ZIP
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC.ZIP";  // 日本.ZIP
  const std::string cologne =
      "Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln.ZIP";
  for (const std::string& name : {umlaut, japanese, cologne, std::string("PLAIN.ZIP")}) {
    Archive(name);
  }
  WriteFile(dir_ / "FILES.PNX",
            IndexRecord(umlaut) + IndexRecord("PLAIN.ZIP") + IndexRecord(japanese));
  WriteFile(dir_ / "FILES.PNL", LongRecord("Gr\x81\xE1"
                                           "e aus K\x94ln.ZIP"));
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  for (const std::string& name : {umlaut, japanese, cologne, std::string("PLAIN.ZIP")}) {
    EXPECT_TRUE(IsIndexed(name)) << name;
  }
  RebuildIndex();
  EXPECT_EQ(Index(), IndexRecord("\x8Erger.ZIP") + IndexRecord("PLAIN.ZIP"));
  EXPECT_EQ(ReadFile(dir_ / "FILES.PNL"), LongRecord(cologne) + LongRecord(japanese));

  // An old entry whose archive is gone drops out like any other.
  std::filesystem::remove(dir_ / umlaut);
  WriteFile(dir_ / "FILES.PNX", IndexRecord(umlaut));
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  EXPECT_FALSE(IsIndexed(umlaut));
  RebuildIndex();
  EXPECT_EQ(Index(), "");
}

TEST_F(IndexTest, OutsideFastModeNothingIsIndexed) {
  RunSettings.FastMode = false;
  EXPECT_FALSE(IsIndexed("A.ZIP"));
}

TEST_F(IndexTest, IndexInADirectoryThatIsGone) {
  AreaList.Areas[1] = dir_ / "missing" + "/";
  EXPECT_FALSE(PrepareIndex(AreaList.Areas[1]));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing"));
}

// An index file that is no plain file makes the index unusable: none of the
// others is made on the way, and an index that was there stays as it is.
TEST_F(IndexTest, AnIndexFileThatIsNoPlainFileLeavesTheDirectoryAlone) {
  const char* const files[] = {"FILES.PNX", "FILES.$$$", "FILES.PNL"};
  for (const std::string blocked : files) {
    SCOPED_TRACE(blocked);
    TempDir area;
    AreaList.Areas[1] = area.Path().string() + "/";
    std::filesystem::create_directory(area / blocked);
    EXPECT_FALSE(PrepareIndex(AreaList.Areas[1]));
    for (const std::string other : files) {
      if (other != blocked) {
        EXPECT_FALSE(std::filesystem::exists(area / other)) << other;
      }
    }
    if (blocked == "FILES.PNX") continue;
    WriteFile(area / "A.ZIP", "archive");
    WriteFile(area / "FILES.PNX", IndexRecord("A.ZIP"));
    EXPECT_FALSE(PrepareIndex(AreaList.Areas[1]));
    EXPECT_EQ(ReadFile(area / "FILES.PNX"), IndexRecord("A.ZIP"));
    EXPECT_TRUE(std::filesystem::is_directory(area / blocked));
  }
}

TEST_F(IndexTest, ReadOnlyIndexIsLeftAlone) {
  Archive("A.ZIP");
  WriteFile(dir_ / "FILES.PNX", IndexRecord("A.ZIP"));
  ASSERT_EQ(chmod((dir_ / "FILES.PNX").c_str(), 0444), 0);
  EXPECT_FALSE(PrepareIndex(AreaList.Areas[1]));
  EXPECT_EQ(Index(), IndexRecord("A.ZIP"));
}

TEST_F(IndexTest, LeftoverCompanionFileIsEmptied) {
  WriteFile(dir_ / "FILES.$$$", IndexRecord("OLD.ZIP"));
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  EXPECT_FALSE(IsIndexed("OLD.ZIP"));
  RebuildIndex();
  EXPECT_EQ(Index(), "");
}

}  // namespace

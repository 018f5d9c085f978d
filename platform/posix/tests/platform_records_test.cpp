// Record files of the POSIX platform, with the 13-byte records of the
// index file: reading, writing, rewinding, short records and a full disk.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "platform/posix/tests/platform_testfiles.h"

namespace {

constexpr int kSize = 13;

std::string Record(int n) {
  std::string record = "NAME" + std::to_string(n);
  record.resize(kSize, '\0');
  return record;
}

const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

std::vector<std::string> ReadAll(DosHandle handle) {
  std::vector<std::string> records;
  bool eof = false;
  while (DosRecordEof(handle, eof) == 0 && !eof) {
    uint8_t record[kSize];
    if (DosReadRecord(handle, record) != 0) break;
    records.emplace_back(reinterpret_cast<char*>(record), kSize);
  }
  return records;
}

TEST(RecordFileTest, WrittenRecordsReadBackAfterRewind) {
  TempDir scratch;
  DosHandle handle;
  ASSERT_EQ(DosCreateRecords(scratch.Path("FILES.PNX"), kSize, handle), 0);
  bool eof = false;
  ASSERT_EQ(DosRecordEof(handle, eof), 0);
  EXPECT_TRUE(eof) << "a new file is empty";
  std::vector<std::string> written;
  for (int i = 0; i < 3; ++i) {
    written.push_back(Record(i));
    ASSERT_EQ(DosWriteRecord(handle, Bytes(written.back())), 0);
  }
  ASSERT_EQ(DosRecordEof(handle, eof), 0);
  EXPECT_TRUE(eof) << "after the last record written";
  ASSERT_EQ(DosRewind(handle), 0);
  EXPECT_EQ(ReadAll(handle), written);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadFile(scratch.Path("FILES.PNX")), written[0] + written[1] + written[2]);
}

TEST(RecordFileTest, ExistingRecordsAreReadInOrder) {
  TempDir scratch;
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    expected.push_back(Record(i));
    bytes += expected.back();
  }
  WriteFile(scratch.Path("FILES.PNX"), bytes);
  DosHandle handle;
  ASSERT_EQ(DosOpenRecords(scratch.Path("FILES.PNX"), kSize, handle), 0);
  EXPECT_EQ(ReadAll(handle), expected);
  EXPECT_EQ(DosClose(handle), 0);
}

TEST(RecordFileTest, ARecordCutShortGives100) {
  TempDir scratch;
  for (size_t extra : {1u, 12u}) {
    SCOPED_TRACE(extra);
    WriteFile(scratch.Path("FILES.PNX"), Record(1) + Record(2).substr(0, extra));
    DosHandle handle;
    ASSERT_EQ(DosOpenRecords(scratch.Path("FILES.PNX"), kSize, handle), 0);
    uint8_t record[kSize];
    bool eof = true;
    EXPECT_EQ(DosReadRecord(handle, record), 0);
    EXPECT_EQ(DosRecordEof(handle, eof), 0);
    EXPECT_FALSE(eof) << "a piece of a record is still something to read";
    EXPECT_EQ(DosReadRecord(handle, record), 100);
    EXPECT_EQ(DosRecordEof(handle, eof), 0);
    EXPECT_TRUE(eof);
    EXPECT_EQ(DosReadRecord(handle, record), 100) << "past the end";
    EXPECT_EQ(DosClose(handle), 0);
  }
}

TEST(RecordFileTest, WritingAfterReadingOverwritesTheNextRecords) {
  TempDir scratch;
  WriteFile(scratch.Path("FILES.PNX"), Record(0) + Record(1) + Record(2) + Record(3));
  DosHandle handle;
  ASSERT_EQ(DosOpenRecords(scratch.Path("FILES.PNX"), kSize, handle), 0);
  uint8_t record[kSize];
  ASSERT_EQ(DosReadRecord(handle, record), 0);
  ASSERT_EQ(DosWriteRecord(handle, Bytes(Record(7))), 0);
  ASSERT_EQ(DosReadRecord(handle, record), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), kSize), Record(2))
      << "the read after a write sees the file behind the written record";
  ASSERT_EQ(DosWriteRecord(handle, Bytes(Record(8))), 0);
  ASSERT_EQ(DosWriteRecord(handle, Bytes(Record(9))), 0);
  ASSERT_EQ(DosRewind(handle), 0);
  EXPECT_EQ(ReadAll(handle),
            (std::vector<std::string>{Record(0), Record(7), Record(2), Record(8), Record(9)}));
  EXPECT_EQ(DosClose(handle), 0);
}

TEST(RecordFileTest, CreateEmptiesAnExistingFile) {
  TempDir scratch;
  WriteFile(scratch.Path("FILES.PNX"), Record(1) + Record(2));
  DosHandle handle;
  ASSERT_EQ(DosCreateRecords(scratch.Path("FILES.PNX"), kSize, handle), 0);
  EXPECT_EQ(ReadAll(handle), std::vector<std::string>{});
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadFile(scratch.Path("FILES.PNX")), "");
}

TEST(RecordFileTest, TwentyThousandRecordsAreQuick) {
  TempDir scratch;
  std::vector<std::string> written;
  DosHandle handle;
  ASSERT_EQ(DosCreateRecords(scratch.Path("FILES.PNX"), kSize, handle), 0);
  for (int i = 0; i < 20000; ++i) {
    written.push_back(Record(i));
    ASSERT_EQ(DosWriteRecord(handle, Bytes(written.back())), 0);
  }
  ASSERT_EQ(DosClose(handle), 0);
  EXPECT_EQ(std::filesystem::file_size(scratch.Path("FILES.PNX")), 20000u * kSize);
  ASSERT_EQ(DosOpenRecords(scratch.Path("FILES.PNX"), kSize, handle), 0);
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> read = ReadAll(handle);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(read, written);
  // A system call per record would still pass on a fast machine, but not by
  // far; the buffered read takes a few milliseconds even under sanitizers.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 200);
}

// /dev/full takes no byte: the buffered write must report 101 by the close
// at the latest.
TEST(RecordFileTest, ADiskFullIsReportedByTheClose) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  DosHandle handle;
  ASSERT_EQ(DosOpenRecords("/dev/full", kSize, handle), 0);
  int first = 0;
  for (int i = 0; i < 10 && first == 0; ++i) first = DosWriteRecord(handle, Bytes(Record(i)));
  const int close = DosClose(handle);
  EXPECT_EQ(first == 0 ? close : first, 101);
  ASSERT_EQ(DosOpenRecords("/dev/full", kSize, handle), 0);
  ASSERT_EQ(DosWriteRecord(handle, Bytes(Record(1))), 0);
  EXPECT_EQ(DosRewind(handle), 101) << "the rewind writes the pending records";
  EXPECT_EQ(DosClose(handle), 0) << "reported once";
}

TEST(RecordFileTest, FailedOpensGiveTheProgramsCodes) {
  TempDir scratch;
  std::filesystem::create_directory(scratch.Path("sub"));
  DosHandle handle;
  EXPECT_EQ(DosOpenRecords(scratch.Path("missing"), kSize, handle), 2);
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("missing"))) << "open must not create";
  EXPECT_EQ(DosOpenRecords(scratch.Path("sub"), kSize, handle), 5);
  EXPECT_EQ(DosCreateRecords(scratch.Path("sub"), kSize, handle), 5);
  EXPECT_EQ(DosCreateRecords(scratch.Path("nodir/FILES.PNX"), kSize, handle), 2);
  uint8_t record[kSize];
  EXPECT_EQ(DosReadRecord(0, record), 6);
  EXPECT_EQ(DosWriteRecord(77, record), 6);
  EXPECT_EQ(DosRewind(-1), 6);
}

TEST(FileOperationTest, EraseAndRename) {
  TempDir scratch;
  WriteFile(scratch.Path("FILES.$$$"), "new");
  WriteFile(scratch.Path("FILES.PNX"), "old");
  EXPECT_EQ(DosRename(scratch.Path("FILES.$$$"), scratch.Path("FILES.PNX")), 0);
  EXPECT_EQ(ReadFile(scratch.Path("FILES.PNX")), "new") << "rename replaces the target";
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("FILES.$$$")));
  EXPECT_EQ(DosRename(scratch.Path("FILES.$$$"), scratch.Path("x")), 2);
  EXPECT_EQ(DosErase(scratch.Path("FILES.PNX")), 0);
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("FILES.PNX")));
  EXPECT_EQ(DosErase(scratch.Path("FILES.PNX")), 2);
  EXPECT_EQ(DosErase(scratch.Path("nodir/x")), 2);
  std::filesystem::create_directory(scratch.Path("sub"));
  EXPECT_EQ(DosErase(scratch.Path("sub")), 5);
}

TEST(FileOperationTest, Attributes) {
  TempDir scratch;
  WriteFile(scratch.Path("plain"), "x");
  std::filesystem::create_directory(scratch.Path("sub"));
  ASSERT_EQ(mkfifo(scratch.Path("fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(scratch.Path("plain"), scratch.Path("link"));
  std::filesystem::create_symlink(scratch.Path("gone"), scratch.Path("dangling"));
  struct AttributeCase {
    const char* name;
    int result;
    uint16_t attributes;
  };
  const AttributeCase cases[] = {
      {"plain", 0, kAttrArchive}, {"sub", 0, kAttrDirectory}, {"fifo", 0, kAttrSystem},
      {"link", 0, kAttrArchive},  {"dangling", 2, 0},         {"missing", 2, 0},
      {"plain/below", 3, 0},
  };
  for (const AttributeCase& c : cases) {
    SCOPED_TRACE(c.name);
    uint16_t attributes = 0;
    EXPECT_EQ(DosGetAttributes(scratch.Path(c.name), attributes), c.result);
    if (c.result == 0) {
      EXPECT_EQ(attributes, c.attributes);
    }
  }
  uint16_t attributes = 0;
  EXPECT_EQ(DosGetAttributes("/dev/null", attributes), 0);
  EXPECT_EQ(attributes, kAttrSystem);
}

// Permission checks do not apply to root, so the checks run in a child that
// gives up root first when the tests run as root. Exit code 0: all passed.
void CheckReadOnlyFile(const std::string& path) {
  if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
  uint16_t attributes = 0;
  DosHandle handle;
  if (DosGetAttributes(path, attributes) != 0 || attributes != (kAttrArchive | kAttrReadOnly)) {
    std::fprintf(stderr, "attributes %x\n", attributes);
    _exit(1);
  }
  if (DosOpenRecords(path, kSize, handle) != 5) _exit(3);
  if (DosAppendText(path, handle) != 5) _exit(4);
  if (DosOpenText(path, handle) != 0) _exit(5);
  _exit(0);
}

TEST(FileOperationDeathTest, ReadOnlyFiles) {
  TempDir scratch;
  WriteFile(scratch.Path("readonly"), Record(1));
  namespace fs = std::filesystem;
  fs::permissions(scratch.Path("readonly"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(scratch.Dir(), fs::perms::all);
  EXPECT_EXIT(CheckReadOnlyFile(scratch.Path("readonly")), testing::ExitedWithCode(0), "");
}

}  // namespace

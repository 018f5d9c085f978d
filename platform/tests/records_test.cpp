// Files of fixed-size records, with the 13-byte records of the index file:
// reading, writing, rewinding and short records, on the host's real files.
// These tests of the shared file code run on every host.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/tests/testrecords.h"
#include "tests/tempdir.h"

namespace {

// The tests write records through a handle or put raw bytes on disk, then compare what ReadAll
// collects with what they expect. ReadAll starts at the handle's current position, so a test that
// has just written must rewind first. It asks for the end before each read and also stops at a
// failed read without reporting it; a missing record then shows up in the comparison. Reads and
// writes share one position, which the mixed test depends on.
std::vector<std::string> ReadAll(DosHandle handle) {
  std::vector<std::string> records;
  bool eof = false;
  while (DosRecordEof(handle, eof) == 0 && !eof) {
    uint8_t record[kSize];
    if (DosReadRecord(handle, record) != 0) break;
    // The length is given because records are padded with zeros; without it the string would end
    // at the first one.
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
  // The file holds the records back to back, with no header and nothing between them.
  EXPECT_EQ(ReadFile(scratch.Path("FILES.PNX")), written[0] + written[1] + written[2]);
}

TEST(RecordFileTest, ExistingRecordsAreReadInOrder) {
  TempDir scratch;
  std::string bytes;
  std::vector<std::string> expected;
  // 300 records make 3900 bytes. As 13 divides no power of two, some records lie across block
  // edges: record 39 covers bytes 507 to 519.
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
  // The shortest and the longest piece that is not yet a whole record of 13 bytes.
  for (size_t extra : {1u, 12u}) {
    SCOPED_TRACE(extra);
    WriteFile(scratch.Path("FILES.PNX"), Record(1) + Record(2).substr(0, extra));
    DosHandle handle;
    ASSERT_EQ(DosOpenRecords(scratch.Path("FILES.PNX"), kSize, handle), 0);
    uint8_t record[kSize];
    // Starts as true, so the false expected below must come from the call.
    bool eof = true;
    EXPECT_EQ(DosReadRecord(handle, record), 0);
    EXPECT_EQ(DosRecordEof(handle, eof), 0);
    EXPECT_FALSE(eof) << "a piece of a record is still something to read";
    // The failed read still uses up the piece: the end is reached afterwards, and another read
    // gives 100 again instead of the same bytes.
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
  // The read has moved the position to record 1, so this write replaces that one. Bytes only
  // points into the temporary string, which lives until the call returns.
  ASSERT_EQ(DosWriteRecord(handle, Bytes(Record(7))), 0);
  ASSERT_EQ(DosReadRecord(handle, record), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), kSize), Record(2))
      << "the read after a write sees the file behind the written record";
  // The position is now at record 3: the first write replaces it and the second makes the file
  // longer, from four records to five. Had reading ahead moved the place of writing, the records
  // would land elsewhere.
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
  // A handle from create can be read as well, and it finds none of the old records.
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
  // Closing first means that the size and the second open see the finished file, with nothing left
  // to the writing handle.
  ASSERT_EQ(DosClose(handle), 0);
  EXPECT_EQ(std::filesystem::file_size(scratch.Path("FILES.PNX")), 20000u * kSize);
  ASSERT_EQ(DosOpenRecords(scratch.Path("FILES.PNX"), kSize, handle), 0);
  // Only the reading is timed; creating, writing and opening the file are left out, as is the
  // comparison.
  const auto start = std::chrono::steady_clock::now();
  const std::vector<std::string> read = ReadAll(handle);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(read, written);
  // A system call per record would still pass on a fast machine, but not by
  // far; the buffered read takes a few milliseconds even under sanitizers.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 200);
}

}  // namespace

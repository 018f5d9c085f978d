// Files read and written in place: reads and writes at offsets, size,
// truncate, flush, the file's times, and what is never opened or created,
// on the host's real files. These tests of the shared file code run on
// every host; the hosts' own rules (links, devices, attributes) are tested
// beside each host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dosservices.h"
#include "tests/tempdir.h"

namespace {

const uint8_t* Bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(InPlaceFile, ReadWriteAtOffsetsSizeTruncateAndFlush) {
  TempDir dir;
  const std::string path = dir.Path("A.ZIP");
  WriteFile(path, "0123456789");
  DosHandle file = -1;
  ASSERT_EQ(DosOpenFile(path, DosAccess::Update, file), 0);
  int64_t size = 0;
  EXPECT_EQ(DosFileSize(file, size), 0);
  EXPECT_EQ(size, 10);
  uint8_t data[16] = {};
  size_t got = 0;
  EXPECT_EQ(DosReadAt(file, 5, data, sizeof data, got), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(data), got), "56789");  // less only at the end
  EXPECT_EQ(DosWriteAt(file, 12, Bytes("ab"), 2), 0);
  EXPECT_EQ(DosFlush(file), 0);
  EXPECT_EQ(ReadFile(path), std::string("0123456789\0\0ab", 14));
  EXPECT_EQ(DosWriteAt(file, 1, Bytes("XY"), 2), 0);
  EXPECT_EQ(DosTruncate(file, 4), 0);
  EXPECT_EQ(DosFileSize(file, size), 0);
  EXPECT_EQ(size, 4);
  EXPECT_NE(DosWriteAt(file, -1, Bytes("x"), 1), 0);
  EXPECT_EQ(DosClose(file), 0);
  EXPECT_EQ(ReadFile(path), "0XY3");
  EXPECT_EQ(DosFlush(file), 6);  // closed
}

TEST(InPlaceFile, ReadAccessReadsAnyFileAndWritesNothing) {
  TempDir dir;
  WriteFile(dir.Path("BANNER.TXT"), "banner");
  DosHandle file = -1;
  ASSERT_EQ(DosOpenFile(dir.Path("BANNER.TXT"), DosAccess::Read, file), 0);
  EXPECT_NE(DosWriteAt(file, 0, Bytes("x"), 1), 0);
  EXPECT_EQ(DosClose(file), 0);
  EXPECT_EQ(ReadFile(dir.Path("BANNER.TXT")), "banner");
  // The banner of a board without one.
  ASSERT_EQ(DosOpenFile(DosNullDevice(), DosAccess::Read, file), 0);
  uint8_t data[4];
  size_t got = 1;
  EXPECT_EQ(DosReadAt(file, 0, data, sizeof data, got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(DosClose(file), 0);
}

// Times given back are read back exactly (in steps of 100 ns, what every
// host keeps), the bytes untouched.
TEST(InPlaceFile, TimesGoBackAsTheyWere) {
  TempDir dir;
  const std::string path = dir.Path("A.ZIP");
  WriteFile(path, "zip");
  DosFileState old;
  old.Modified = 981173106123456700;   // 2001
  old.Accessed = 1012608000000000100;  // 2002
  DosHandle file = -1;
  ASSERT_EQ(DosOpenFile(path, DosAccess::State, file), 0);
  EXPECT_EQ(DosSetFileTimes(file, old), 0);
  EXPECT_EQ(DosClose(file), 0);
  DosFileState read;
  ASSERT_EQ(DosOpenFile(path, DosAccess::Update, file), 0);
  EXPECT_EQ(DosGetFileState(file, read), 0);
  EXPECT_EQ(DosClose(file), 0);
  EXPECT_EQ(read.Modified, old.Modified);
  EXPECT_EQ(read.Accessed, old.Accessed);
  EXPECT_EQ(ReadFile(path), "zip");
}

TEST(InPlaceFile, NothingIsCreatedAndADirectoryIsNoFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "DIR.ZIP");
  for (DosAccess access : {DosAccess::Update, DosAccess::State}) {
    DosHandle file = -1;
    EXPECT_EQ(DosOpenFile(dir.Path("MISSING.ZIP"), access, file), 2);
    EXPECT_EQ(DosOpenFile(dir.Path("DIR.ZIP"), access, file), 5);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "MISSING.ZIP"));
}

}  // namespace

// Tests of text and record files as the Windows host decides them: the
// error codes of opens, read-only and hidden files, code page 437 names, the
// null device, and the record layer. Line ends, end marks and appending are
// tested for every host in platform/tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/dosservices.h"
#include "platform/win32/tests/winsupport.h"

namespace {

using namespace std::string_literals;

// Returns the lines without their ends. A file that can't be opened gives one marker line instead
// of an empty list, so a comparison with the expected lines fails visibly and isn't taken for an
// empty file.
std::vector<std::string> ReadLines(const std::string& path) {
  DosHandle handle = -1;
  std::vector<std::string> lines;
  if (DosOpenText(path, handle) != 0) return {"<cannot open>"};
  for (;;) {
    // Starts as true so that a failing call that leaves it alone ends the loop instead of
    // repeating it for ever.
    bool eof = true;
    EXPECT_EQ(DosTextEof(handle, eof), 0);
    if (eof) break;
    std::string line;
    bool cut = false;
    EXPECT_EQ(DosReadLine(handle, line, cut), 0);
    lines.push_back(line);
  }
  EXPECT_EQ(DosClose(handle), 0);
  return lines;
}

// The code tells what is missing: 2 for the file in a directory that exists, 3 for the directory
// itself. A directory or a read-only file in the way gives 5. Appending does not create a file, so
// a missing one gives 2 there as well.
TEST(TextFile, OpenErrorsAreTheDosCodes) {
  TempDir dir;
  std::filesystem::create_directory(dir.Path() / "SUB");
  WriteFile(dir.Path("RO.TXT"), "keep\r\n");
  Attrib(dir.Path("RO.TXT"), "+r");
  DosHandle handle = -1;
  EXPECT_EQ(DosOpenText(dir.Path("MISSING.TXT"), handle), 2);
  EXPECT_EQ(DosOpenText(dir.Path("NODIR\\A.TXT"), handle), 3);
  EXPECT_EQ(DosOpenText(dir.Path("SUB"), handle), 5);
  EXPECT_EQ(DosCreateText(dir.Path("SUB"), handle), 5);
  EXPECT_EQ(DosAppendText(dir.Path("MISSING.TXT"), handle), 2);
  EXPECT_EQ(DosCreateText(dir.Path("NODIR\\A.TXT"), handle), 3);
  // Read-only: readable, but neither rewritten, appended to nor erased.
  EXPECT_EQ(ReadLines(dir.Path("RO.TXT")), std::vector<std::string>{"keep"});
  EXPECT_EQ(DosCreateText(dir.Path("RO.TXT"), handle), 5);
  EXPECT_EQ(DosAppendText(dir.Path("RO.TXT"), handle), 5);
  EXPECT_EQ(DosErase(dir.Path("RO.TXT")), 5);
  EXPECT_EQ(ReadFile(dir.Path("RO.TXT")), "keep\r\n");
  EXPECT_EQ(DosErase(dir.Path("MISSING.TXT")), 2);
  // A handle that no open gave out is answered with 6.
  EXPECT_EQ(DosClose(12345), 6);
}

// Windows refuses to create over a hidden file with CREATE_ALWAYS unless the hidden attribute is
// asked for as well, so rewriting one needs care that an ordinary file does not.
TEST(TextFile, HiddenFileIsRewrittenLikeAnyOther) {
  TempDir dir;
  WriteFile(dir.Path("H.LOG"), "old\r\n");
  Attrib(dir.Path("H.LOG"), "+h");
  DosHandle handle = -1;
  ASSERT_EQ(DosCreateText(dir.Path("H.LOG"), handle), 0);
  EXPECT_EQ(DosWriteLine(handle, "new"), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadFile(dir.Path("H.LOG")), "new\r\n");
}

// Byte 8Eh is the A umlaut in code page 437 but U+00C4 in UTF-16. Looking the file up by its wide
// name shows that the byte was converted and not passed on as it is.
TEST(TextFile, CodePage437NamesReachTheFileSystemAsTheirCharacters) {
  TempDir dir;
  DosHandle handle = -1;
  ASSERT_EQ(DosCreateText(dir.Path("\x8ERGER.TXT"), handle), 0);  // A umlaut
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() / L"\u00C4RGER.TXT"));
}

// Appending is tried as well as creating, since a device has no end to seek to and the open must
// succeed all the same.
TEST(TextFile, TheNullDeviceSwallowsLines) {
  DosHandle handle = -1;
  ASSERT_EQ(DosCreateText(DosNullDevice(), handle), 0);
  EXPECT_EQ(DosWriteLine(handle, "gone"), 0);
  EXPECT_EQ(DosClose(handle), 0);
  ASSERT_EQ(DosAppendText(DosNullDevice(), handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
}

// One length byte and up to 12 characters, just enough for a name of 8 characters, a dot and 3
// more.
constexpr int kRecord = 13;

// Builds a record as the index files hold it: the length, the characters, then zeros. "A.ZIP"
// gives 5, five characters and seven zeros. The name must not be longer than 12 characters, or the
// copy runs past the record.
std::vector<uint8_t> Record(const std::string& name) {
  std::vector<uint8_t> record(kRecord, 0);
  record[0] = static_cast<uint8_t>(name.size());
  std::memcpy(record.data() + 1, name.data(), name.size());
  return record;
}

TEST(RecordFile, WrittenRecordsReadBackAndAShortOneGives100) {
  TempDir dir;
  const std::string path = dir.Path("FILES.PNX");
  // These 31 bytes are longer than the two records written next (26), so a create that did not
  // empty the file would leave a tail of 5 bytes for the comparison to find.
  WriteFile(path, "rubbish that create must remove");
  DosHandle handle = -1;
  ASSERT_EQ(DosCreateRecords(path, kRecord, handle), 0);
  for (const char* name : {"A.ZIP", "LONGNAME.ARJ"}) {
    EXPECT_EQ(DosWriteRecord(handle, Record(name).data()), 0);
  }
  // Written records may wait in a buffer, so the file is closed before its bytes are looked at.
  EXPECT_EQ(DosClose(handle), 0);
  const std::vector<uint8_t> a = Record("A.ZIP");
  const std::vector<uint8_t> b = Record("LONGNAME.ARJ");
  EXPECT_EQ(ReadFile(path), std::string(a.begin(), a.end()) + std::string(b.begin(), b.end()));

  WriteFile(path, ReadFile(path) + "x");  // 27 bytes: two records and a piece
  ASSERT_EQ(DosOpenRecords(path, kRecord, handle), 0);
  uint8_t record[kRecord];
  // Starts as the opposite of what the first check expects, so that check passes only if the call
  // really sets it.
  bool eof = true;
  for (const std::vector<uint8_t>& expected : {a, b}) {
    EXPECT_EQ(DosRecordEof(handle, eof), 0);
    EXPECT_FALSE(eof);
    EXPECT_EQ(DosReadRecord(handle, record), 0);
    EXPECT_EQ(std::vector<uint8_t>(record, record + kRecord), expected);
  }
  // After two records the position is 26 of 27. One byte is left, so this is not yet the end,
  // although no whole record can be read. The read gives 100 and uses up the piece, and only then
  // is the end reported.
  EXPECT_EQ(DosRecordEof(handle, eof), 0);
  EXPECT_FALSE(eof);
  EXPECT_EQ(DosReadRecord(handle, record), 100);
  EXPECT_EQ(DosRecordEof(handle, eof), 0);
  EXPECT_TRUE(eof);
  // Back to the start: the first record again, then overwritten in place.
  EXPECT_EQ(DosRewind(handle), 0);
  EXPECT_EQ(DosReadRecord(handle, record), 0);
  EXPECT_EQ(std::vector<uint8_t>(record, record + kRecord), a);
  EXPECT_EQ(DosRewind(handle), 0);
  // Writing at the start replaces the first 13 bytes only. The size stays 27, which shows that a
  // write does not cut off what follows it.
  EXPECT_EQ(DosWriteRecord(handle, b.data()), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadFile(path).substr(0, kRecord), std::string(b.begin(), b.end()));
  EXPECT_EQ(ReadFile(path).size(), 27u);
}

TEST(RecordFile, OpenErrorsRenameAndErase) {
  TempDir dir;
  DosHandle handle = -1;
  EXPECT_EQ(DosOpenRecords(dir.Path("FILES.PNX"), kRecord, handle), 2);
  EXPECT_EQ(DosCreateRecords(dir.Path("NODIR\\FILES.PNX"), kRecord, handle), 3);
  WriteFile(dir.Path("FILES.PNX"), "old");
  WriteFile(dir.Path("FILES.PN$"), "new");
  // The target exists, and the rename replaces it in one call; this is how a newly written index
  // takes the place of the old one.
  EXPECT_EQ(DosRename(dir.Path("FILES.PN$"), dir.Path("FILES.PNX")), 0);
  EXPECT_EQ(ReadFile(dir.Path("FILES.PNX")), "new");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "FILES.PN$"));
  EXPECT_EQ(DosRename(dir.Path("FILES.PN$"), dir.Path("FILES.PNX")), 2);
  Attrib(dir.Path("FILES.PNX"), "+r");
  // Records are opened for reading and writing, so a read-only file is refused even by a plain
  // open, whereas a text file can still be read.
  EXPECT_EQ(DosOpenRecords(dir.Path("FILES.PNX"), kRecord, handle), 5);
  EXPECT_EQ(DosCreateRecords(dir.Path("FILES.PNX"), kRecord, handle), 5);
  // The attribute has to go first, since erasing a read-only file gives 5.
  Attrib(dir.Path("FILES.PNX"), "-r");
  EXPECT_EQ(DosErase(dir.Path("FILES.PNX")), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "FILES.PNX"));
}

TEST(Attributes, FilesDirectoriesAndReadOnly) {
  TempDir dir;
  WriteFile(dir.Path("A.ZIP"), "a");
  WriteFile(dir.Path("RO.ZIP"), "a");
  Attrib(dir.Path("RO.ZIP"), "+r");
  uint16_t attributes = 0;
  ASSERT_EQ(DosGetAttributes(dir.Path("A.ZIP"), attributes), 0);
  // Only these two bits are compared, because Windows may set others, such as the archive bit, on
  // a new file.
  EXPECT_EQ(attributes & (kAttrDirectory | kAttrReadOnly), 0);
  ASSERT_EQ(DosGetAttributes(dir.Path("RO.ZIP"), attributes), 0);
  EXPECT_EQ(attributes & (kAttrDirectory | kAttrReadOnly), kAttrReadOnly);
  ASSERT_EQ(DosGetAttributes(dir.Dir(), attributes), 0);
  EXPECT_NE(attributes & kAttrDirectory, 0);
  EXPECT_EQ(DosGetAttributes(dir.Path("NONE.ZIP"), attributes), 2);
  EXPECT_EQ(DosGetAttributes(dir.Path("NODIR\\NONE.ZIP"), attributes), 3);
}

// ---- Files read and written in place -------------------------------------------

// An archive: no device, no read-only file for writing, no second name.
TEST(InPlaceFile, OnlyPlainFilesAreOpened) {
  TempDir dir;
  WriteFile(dir.Path("RO.ZIP"), "ro");
  WriteFile(dir.Path("TWIN"), "twin");
  std::filesystem::create_hard_link(dir.Path() / "TWIN", dir.Path() / "HARD.ZIP");
  Attrib(dir.Path("RO.ZIP"), "+r");
  // NUL is refused both bare and behind a directory, as Windows may take either for the device.
  // The read-only file shows the difference in access: Update needs to write and gets 5, State
  // does not and gets 0. HARD.ZIP is refused because its bytes are also those of TWIN.
  const struct {
    std::string Path;
    DosAccess Access;
    int Code;
  } cases[] = {
      {dir.Path("NODIR\\A.ZIP"), DosAccess::Update, 3},
      {"NUL", DosAccess::Update, 5},
      {dir.Path("NUL"), DosAccess::State, 5},
      {dir.Path("RO.ZIP"), DosAccess::Update, 5},
      {dir.Path("RO.ZIP"), DosAccess::State, 0},
      {dir.Path("HARD.ZIP"), DosAccess::Update, 5},
  };
  for (const auto& c : cases) {
    DosHandle file = -1;
    const int code = DosOpenFile(c.Path, c.Access, file);
    EXPECT_EQ(code, c.Code) << c.Path;
    if (code == 0) {
      EXPECT_EQ(DosClose(file), 0);
    }
  }
  EXPECT_EQ(ReadFile(dir.Path("RO.ZIP")), "ro");
  // TWIN shares its bytes with HARD.ZIP, so a write through the refused name would show here.
  EXPECT_EQ(ReadFile(dir.Path("TWIN")), "twin");
  Attrib(dir.Path("RO.ZIP"), "-r");
}

}  // namespace

// The index files are files of download areas: a directory, a second name
// of another file or a device under their names is never opened; a new file
// takes a free name; the hidden attribute goes to the file that replaces.
TEST(AreaFile, OnlyPlainFilesAreOpenedAndNewFilesTakeFreeNames) {
  TempDir dir;
  WriteFile(dir.Path("VICTIM"), "secret");
  std::filesystem::create_directory(dir.Path() / "FILES.PNX");
  std::filesystem::create_hard_link(dir.Path() / "VICTIM", dir.Path() / "FILES.$$$");
  DosHandle handle = -1;
  // The first name is a directory, the second a hard link to VICTIM. Creating must refuse the link
  // before it empties anything, or VICTIM would lose its bytes with it.
  for (const char* name : {"FILES.PNX", "FILES.$$$"}) {
    EXPECT_EQ(DosOpenRecords(dir.Path(name), kRecord, handle), 5) << name;
    EXPECT_EQ(DosCreateRecords(dir.Path(name), kRecord, handle), 5) << name;
  }
  // Unlike a text file, a record file may not be the null device.
  EXPECT_EQ(DosCreateRecords("NUL", kRecord, handle), 5);
  EXPECT_EQ(ReadFile(dir.Path("VICTIM")), "secret");

  WriteFile(dir.Path("FILES.PN$"), "uploaded");
  std::string created;
  // The wanted name is taken, so the file gets another one in the same directory, returned in
  // created. Callers must go on with that name, as the checks below do.
  ASSERT_EQ(DosCreateNewRecords(dir.Path("FILES.PN$"), kRecord, created, handle), 0);
  EXPECT_NE(created, dir.Path("FILES.PN$"));
  EXPECT_EQ(std::filesystem::path(created).parent_path(), dir.Path());
  EXPECT_EQ(ReadFile(dir.Path("FILES.PN$")), "uploaded");

  WriteFile(dir.Path("OLD.PNX"), "");
  Attrib(dir.Path("OLD.PNX"), "+h");
  DosHandle old = -1;
  ASSERT_EQ(DosOpenRecords(dir.Path("OLD.PNX"), kRecord, old), 0);
  DosFileState state;
  // The state is read from the open old file and set on the open new one, so both handles have to
  // be open at the same time.
  ASSERT_EQ(DosGetFileState(old, state), 0);
  EXPECT_EQ(DosSetFileState(handle, state), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(DosClose(old), 0);
  uint16_t attributes = 0;
  // FILES.PN$ was never hidden and neither was the new file, so the bit can only have come from
  // OLD.PNX.
  ASSERT_EQ(DosGetAttributes(created, attributes), 0);
  EXPECT_NE(attributes & kAttrHidden, 0);
}

namespace {

// An archive that another open writes (an upload still arriving) is in use:
// the check before a packer and the in-place writer's open that denies
// writers both say so, until the writer has closed it.
TEST(AreaFile, AnArchiveThatAnotherOpenWritesIsInUse) {
  TempDir dir;
  const std::string path = dir.Path("UP.ZIP");
  WriteFile(path, "upload");
  // This handle shares reading, writing and deleting, so it does not itself keep others out. What
  // makes the file in use is that it is open for writing.
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  DosHandle handle = -1;
  ASSERT_EQ(DosOpenFile(path, DosAccess::State, handle), 0);
  // The State open succeeds beside the writer, and only the hold finds it. The Update open below
  // is refused at once, so no handle is left to close.
  EXPECT_EQ(DosHoldFile(handle), kDosFileInUse);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(DosOpenFile(path, DosAccess::Update, handle), kDosFileInUse);
  CloseHandle(writer);
  // With the writer gone both kinds of access succeed. The first handle is released and closed
  // before the second open, so neither can get in the way of the other.
  ASSERT_EQ(DosOpenFile(path, DosAccess::State, handle), 0);
  EXPECT_EQ(DosHoldFile(handle), 0);
  EXPECT_EQ(DosReleaseFile(handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
  ASSERT_EQ(DosOpenFile(path, DosAccess::Update, handle), 0);
  EXPECT_EQ(DosHoldFile(handle), 0);
  EXPECT_EQ(DosReleaseFile(handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadFile(path), "upload");
}

}  // namespace

// Record files and file operations as the POSIX host decides them: the
// codes of failed opens, erase, rename, attributes of every kind of file, and
// read-only files.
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
#include "platform/posix/tests/posixsupport.h"
#include "platform/tests/testrecords.h"

namespace {

// Three codes are told apart: 2 for a name that is not there, 5 for a directory, and 6 for a
// handle that no open has given out.
TEST(RecordFileTest, FailedOpensGiveTheProgramsCodes) {
  TempDir scratch;
  std::filesystem::create_directory(scratch.Path("sub"));
  DosHandle handle;
  EXPECT_EQ(DosOpenRecords(scratch.Path("missing"), kSize, handle), 2);
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("missing"))) << "open must not create";
  EXPECT_EQ(DosOpenRecords(scratch.Path("sub"), kSize, handle), 5);
  EXPECT_EQ(DosCreateRecords(scratch.Path("sub"), kSize, handle), 5);
  // A missing parent directory gives 2 as well, the same code as a missing file.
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
  // The target already exists with other content, so this checks replacement and not just a move
  // to a free name.
  EXPECT_EQ(DosRename(scratch.Path("FILES.$$$"), scratch.Path("FILES.PNX")), 0);
  EXPECT_EQ(ReadFile(scratch.Path("FILES.PNX")), "new") << "rename replaces the target";
  EXPECT_FALSE(std::filesystem::exists(scratch.Path("FILES.$$$")));
  // The first rename took the source away, so the same source name now gives 2.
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
  // Links are followed: "link" reports the attributes of "plain", while "dangling" gives 2, just
  // like a name that does not exist.
  std::filesystem::create_symlink(scratch.Path("plain"), scratch.Path("link"));
  std::filesystem::create_symlink(scratch.Path("gone"), scratch.Path("dangling"));
  struct AttributeCase {
    const char* name;
    int result;
    uint16_t attributes;
  };
  // "plain/below" uses a regular file as a directory, which gives 3, unlike the 2 of a name that
  // is merely missing. The attributes of rows with a nonzero result are not compared.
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
  // A character device gets the same attribute as the FIFO above.
  EXPECT_EQ(DosGetAttributes("/dev/null", attributes), 0);
  EXPECT_EQ(attributes, kAttrSystem);
}

// Permission checks do not apply to root, so the checks run in a child that
// gives up root first when the tests run as root. Exit code 0: all passed.
void CheckReadOnlyFile(const std::string& path) {
  // Called by root, setuid() changes the real, effective and saved user IDs, so the child cannot
  // get root back before the checks below. Each failing step has its own exit code, which tells
  // where the child stopped.
  if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
  uint16_t attributes = 0;
  DosHandle handle;
  if (DosGetAttributes(path, attributes) != 0 || attributes != (kAttrArchive | kAttrReadOnly)) {
    std::fprintf(stderr, "attributes %x\n", attributes);
    _exit(1);
  }
  // Opening for records or for appending is refused with 5 because the file cannot be written;
  // opening it as text needs reading only and succeeds.
  if (DosOpenRecords(path, kSize, handle) != 5) _exit(3);
  if (DosAppendText(path, handle) != 5) _exit(4);
  if (DosOpenText(path, handle) != 0) _exit(5);
  // _exit() ends the child without running the exit handlers and static destructors it shares with
  // the parent.
  _exit(0);
}

TEST(FileOperationDeathTest, ReadOnlyFiles) {
  TempDir scratch;
  // The content is written before the permissions are taken away; afterwards a user other than
  // root could no longer open the file for writing.
  WriteFile(scratch.Path("readonly"), Record(1));
  namespace fs = std::filesystem;
  fs::permissions(scratch.Path("readonly"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // The child may run as another user, who must be able to pass through the scratch directory to
  // reach the file.
  fs::permissions(scratch.Dir(), fs::perms::all);
  // EXPECT_EXIT runs the check in a child process, so giving up root there leaves the test process
  // and its later tests as they were.
  EXPECT_EXIT(CheckReadOnlyFile(scratch.Path("readonly")), testing::ExitedWithCode(0), "");
}

}  // namespace

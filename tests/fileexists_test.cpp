// Tests of FileExists on the POSIX host's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "config/texthelpers.h"
#include "tests/testsupport.h"

namespace {

// Checks FileExists on real files in a temporary directory: hidden and read-only files count,
// while a directory, a missing path and an empty name do not.
TEST(FileExists, PlainFilesOnly) {
  TempDir dir;
  WriteFile(dir / "plain", "x");
  WriteFile(dir / ".hidden", "x");
  WriteFile(dir / "readonly", "x");
  // Without write permission, the file must still be found.
  ASSERT_EQ(chmod((dir / "readonly").c_str(), 0444), 0);
  EXPECT_TRUE(FileExists(dir / "plain"));
  EXPECT_TRUE(FileExists(dir / ".hidden"));
  EXPECT_TRUE(FileExists(dir / "readonly"));
  EXPECT_FALSE(FileExists(dir.Path().string()));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_FALSE(FileExists(""));
}

}  // namespace

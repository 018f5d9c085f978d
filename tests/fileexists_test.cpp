// Tests of FileExists on the POSIX host's files.
#include <gtest/gtest.h>

#include "config/texthelpers.h"
#include "tests/testsupport.h"

namespace {

TEST(FileExists, PlainFilesOnly) {
  TempDir dir;
  WriteFile(dir / "plain", "x");
  WriteFile(dir / ".hidden", "x");
  WriteFile(dir / "readonly", "x");
  RunShell("chmod a-w " + ShellQuote(dir / "readonly"));
  EXPECT_TRUE(FileExists(dir / "plain"));
  EXPECT_TRUE(FileExists(dir / ".hidden"));
  EXPECT_TRUE(FileExists(dir / "readonly"));
  EXPECT_FALSE(FileExists(dir.Path().string()));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_FALSE(FileExists(""));
}

}  // namespace

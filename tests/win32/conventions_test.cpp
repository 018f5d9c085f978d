// Tests of the core on the Windows host: the configuration and the file-area
// list take Windows paths, upper-cased where names ignore case, with the
// backslash as separator; the index lookup ignores case; FileExists sees
// read-only and hidden files.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "archive/processedindex.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "platform/win32/tests/winsupport.h"
#include "tests/configreading.h"

namespace {

class WindowsConfigTest : public ::testing::Test {
 protected:
  void Read(const std::string& text) {
    WriteFile(dir_.Path("PENNONIX.CTL"), text);
    ReadConfigAt(dir_.Path("PENNONIX.CTL"));
  }
  void ReadList(const std::string& text) {
    WriteFile(dir_.Path("FILEAREA.CTL"), text);
    ReadAreaListAt(dir_.Path("FILEAREA.CTL"));
  }

  TempDir dir_;
};

// Every letter, as the file system folds them, and kept as UTF-8: a path
// written in code page 437 (the a umlaut, 84h) names the same file as one
// written in UTF-8.
TEST_F(WindowsConfigTest, PathsAreUpperCased) {
  Read(
      "BannerFile c:\\Bbs\\Banner\x84.txt\r\n"
      "LOGFILE d:\\logs\\\xCE\xB1\xC3\xA4\xD0\xB6.log\r\n"
      "ARC   ZIP zip -z @NAME@ < @BANNER@\r\n");
  EXPECT_EQ(RunSettings.BannerPath, "C:\\BBS\\BANNER\xC3\x84.TXT");
  EXPECT_EQ(RunSettings.LogPath, "D:\\LOGS\\\xCE\x91\xC3\x84\xD0\x96.LOG");  // ΑÄЖ
  // Commands keep what the sysop wrote.
  EXPECT_EQ(PackerTable.Packers[1].Command, "zip -z @NAME@ < @BANNER@");
}

TEST_F(WindowsConfigTest, AreaListEntriesEndInOneBackslash) {
  ReadList(
      "DOWNLOAD c:\\files\\games\r\n"
      "DOWNLOAD C:\\FILES\\TOOLS\\\r\n"
      "DOWNLOAD c:/files/mixed\r\n"
      "DOWNLOAD \\\\server\\share\\files\r\n");
  ASSERT_EQ(AreaList.AreaCount, 4);
  EXPECT_EQ(AreaList.Areas[1], "C:\\FILES\\GAMES\\");
  EXPECT_EQ(AreaList.Areas[2], "C:\\FILES\\TOOLS\\");
  EXPECT_EQ(AreaList.Areas[3], "C:/FILES/MIXED\\");
  EXPECT_EQ(AreaList.Areas[4], "\\\\SERVER\\SHARE\\FILES\\");
}

TEST(WindowsDefaultArea, CurrentDirectoryWithOneBackslash) {
  const std::filesystem::path before = std::filesystem::current_path();
  TempDir dir;
  std::filesystem::current_path(dir.Path());
  SetDefaultArea();
  const std::string below = AreaList.Areas[1];
  std::filesystem::current_path("C:\\");
  SetDefaultArea();
  const std::string root = AreaList.Areas[1];
  std::filesystem::current_path(before);
  std::string upper = dir.Dir();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(below, upper);  // upper-cased as every area's path
  EXPECT_EQ(root, "C:\\");
}

TEST(WindowsFileExists, PlainReadOnlyAndHiddenFilesButNoDirectories) {
  TempDir dir;
  for (const std::string name : {"PLAIN", "READONLY", "HIDDEN"}) WriteFile(dir.Path(name), "x");
  Attrib(dir.Path("READONLY"), "+r");
  Attrib(dir.Path("HIDDEN"), "+h");
  EXPECT_TRUE(FileExists(dir.Path("PLAIN")));
  EXPECT_TRUE(FileExists(dir.Path("plain")));
  EXPECT_TRUE(FileExists(dir.Path("READONLY")));
  EXPECT_TRUE(FileExists(dir.Path("HIDDEN")));
  EXPECT_FALSE(FileExists(dir.Dir()));
  EXPECT_FALSE(FileExists(dir.Path("MISSING")));
}

// The file system ignores the case of every letter, not only of a to z and
// the umlauts: the index does the same.
TEST(WindowsIndex, EveryLetterIgnoresCase) {
  TempDir dir;
  const struct {
    std::string Recorded;  // code page 437
    std::string Found;
  } cases[] = {
      {"GAME.ZIP", "Game.zip"},
      {"\x90T\x90.ZIP", "\x82t\x82.zip"},  // e acute
      {"\x80"
       "A.ZIP",
       "\x87"
       "a.zip"},                                 // c cedilla
      {"\x8FS.ZIP", "\x86s.zip"},                // a ring
      {"\xA5O.ZIP", "\xA4o.zip"},                // n tilde
      {"\x92R.ZIP", "\x91r.zip"},                // ae
      {"\x8E\x99\x9A.ZIP", "\x84\x94\x81.zip"},  // the umlauts
  };
  std::string records;
  for (const auto& c : cases) {
    DosHandle file = -1;  // the platform takes code page 437 names
    ASSERT_EQ(DosCreateText(dir.Path(c.Found), file), 0);
    ASSERT_EQ(DosClose(file), 0);
    std::string record(1, static_cast<char>(c.Recorded.size()));
    record += c.Recorded;
    record.resize(13, '\0');
    records += record;
  }
  WriteFile(dir.Path("FILES.PNX"), records);
  AreaList.AreaCount = 1;
  AreaList.Areas[1] = dir.Dir();
  RunSettings.FastMode = true;
  ASSERT_TRUE(PrepareIndex(AreaList.Areas[1]));
  EXPECT_EQ(IndexCount, 7);  // every recorded archive is found on the disk
  for (const auto& c : cases) {
    EXPECT_TRUE(IsIndexed(c.Found)) << c.Found;
    EXPECT_TRUE(IsIndexed(c.Recorded)) << c.Recorded;
  }
  EXPECT_FALSE(IsIndexed("OTHER.ZIP"));
  EXPECT_FALSE(IsIndexed("\x82T\x90.ZIX"));
  RebuildIndex();
  RunSettings.FastMode = false;
  EXPECT_EQ(ReadFile(dir.Path("FILES.PNX")), records);
}

}  // namespace

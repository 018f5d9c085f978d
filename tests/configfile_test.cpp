// Tests of the configuration reader and the file-area list on real files.
#include "config/configfile.h"

#include <gtest/gtest.h>

#include "config/arealist.h"
#include "platform/dosservices.h"
#include "tests/configreading.h"
#include "tests/testsupport.h"

namespace {

using namespace std::string_literals;

// Read goes through ReadConfigAt, which gives RunSettings and PackerTable new start values before
// it parses. A test can therefore call Read several times and see nothing of the text before.
// RunSettings.LogOverwrite starts as true there, so a false in an expectation comes from a line of
// the text.
class ConfigTest : public ::testing::Test {
 protected:
  // Reads `text` as the configuration file named on the command line.
  void Read(const std::string& text) {
    WriteFile(dir_ / "PENNONIX.CTL", text);
    ReadConfigAt(dir_ / "PENNONIX.CTL");
  }

  TempDir dir_;
};

TEST_F(ConfigTest, KeywordsInAnyCaseWithTheirValues) {
  Read(
      "BannerFile /srv/bbs/Banner.txt\r\n"
      "faster\r\n"
      "FILEAREACTL  /srv/bbs/FileArea.ctl\r\n"
      "LOGFILE /var/log/Pennonix.log\r\n"
      "LogLevel 2 new\r\n");
  // Paths keep their letter case on a host whose names keep it.
  EXPECT_EQ(RunSettings.BannerPath, "/srv/bbs/Banner.txt");
  EXPECT_TRUE(RunSettings.FastMode);
  EXPECT_TRUE(RunSettings.UseAreaList);
  EXPECT_EQ(RunSettings.AreaListPath, "/srv/bbs/FileArea.ctl");
  EXPECT_EQ(RunSettings.LogPath, "/var/log/Pennonix.log");
  EXPECT_EQ(RunSettings.LogLevel, 2);
  EXPECT_TRUE(RunSettings.LogOverwrite);
}

// The level is kept in range: 5 becomes 2 and -3 becomes 1, while a word that is no number gives
// 0. The order of the lines counts: LOGFILE after "LOGLEVEL 0 a" lifts the 0 to 1, but the same
// LOGLEVEL line after LOGFILE leaves it at 0. A LOGLEVEL line without a second word clears
// LogOverwrite.
TEST_F(ConfigTest, LogLevelAndLogFileInteract) {
  const struct {
    std::string Lines;
    int Level;
    bool Overwrite;
  } cases[] = {
      {"LOGFILE x\nLOGLEVEL 5 a\n", 2, true},
      {"LOGFILE x\nLOGLEVEL -3 a\n", 1, true},
      {"LOGFILE x\nLOGLEVEL two a\n", 0, true},
      {"LOGFILE x\nLOGLEVEL\n", 0, false},
      {"LOGFILE x\nLOGLEVEL 2\n", 2, false},
      {"LOGFILE x\nLOGLEVEL 2\nLOGLEVEL 2 w\n", 2, false},  // never set back
      {"LOGLEVEL 0 a\nLOGFILE x\n", 1, true},
      {"LOGFILE x\nLOGLEVEL 0 a\n", 0, true},
      {"LOGLEVEL 2 a\n", 0, true},  // no log without a file
      {"LOGFILE\nLOGLEVEL 2 a\n", 0, true},
      {"LOGFILE x\nLOGLEVEL $2 a\n", 2, true},
  };
  for (const auto& c : cases) {
    Read(c.Lines);
    EXPECT_EQ(RunSettings.LogLevel, c.Level) << c.Lines;
    EXPECT_EQ(RunSettings.LogOverwrite, c.Overwrite) << c.Lines;
  }
}

// The extension comes from columns 7 to 9 of the line and loses a trailing blank, while the
// command starts at the third word and keeps its inner blanks. In "ARC ZIP zip -z" column 7 holds
// the P, yet the command is still found whole.
TEST_F(ConfigTest, ArcLinesGiveExtensionAndCommand) {
  Read(
      "ARC   ZIP zip -z @NAME@ < @BANNER@\n"
      "ARC ZIP zip -z @NAME@\n"
      "arc   zip  lower  case\n"
      "ARC\n"
      "ARC   LH lha a @NAME@\n");
  // The bare ARC line takes a slot too, with both fields empty. Slots count from 1.
  ASSERT_EQ(PackerTable.PackerCount, 5);
  EXPECT_EQ(PackerTable.Packers[1].Ext, "ZIP");
  EXPECT_EQ(PackerTable.Packers[1].Command, "zip -z @NAME@ < @BANNER@");
  // One blank only: two letters go with the keyword.
  EXPECT_EQ(PackerTable.Packers[2].Ext, "P z");
  EXPECT_EQ(PackerTable.Packers[2].Command, "zip -z @NAME@");
  EXPECT_EQ(PackerTable.Packers[3].Ext, "zip");
  EXPECT_EQ(PackerTable.Packers[3].Command, "lower  case");
  EXPECT_EQ(PackerTable.Packers[4].Ext, "");
  EXPECT_EQ(PackerTable.Packers[4].Command, "");
  // A two-letter extension does not keep the blank after it.
  EXPECT_EQ(PackerTable.Packers[5].Ext, "LH");
  EXPECT_EQ(PackerTable.Packers[5].Command, "lha a @NAME@");
}

TEST_F(ConfigTest, ZipCommentIsTheWordAloneInAnyCase) {
  const struct {
    const char* Line;
    bool BuiltIn;
  } cases[] = {
      {"ARC   ZIP =ZIPCOMMENT\n", true},
      {"ARC   ZIP =ZipComment   \n", true},  // blanks after the word do not count
      {"ARC   JAR =zipcomment\n", true},
      {"ARC   ZIP =ZIPCOMMENT @NAME@\n", false},  // a command for the interpreter
      {"ARC   ZIP ZIPCOMMENT\n", false},
      {"ARC   ZIP =ZIPCOMMENTS\n", false},
      {"ARC   ZIP zip -z @NAME@ < @BANNER@\n", false},
  };
  for (const auto& c : cases) {
    Read(c.Line);
    ASSERT_EQ(PackerTable.PackerCount, 1) << c.Line;
    EXPECT_EQ(PackerTable.Packers[1].ZipComment, c.BuiltIn) << c.Line;
    EXPECT_EQ(ZipCommentConfigured(), c.BuiltIn) << c.Line;
  }
  // ZipCommentConfigured answers for the whole table: the second of two packers is enough.
  Read("ARC   ARJ arj c @NAME@\nARC   ZIP =ZIPCOMMENT\n");
  EXPECT_FALSE(PackerTable.Packers[1].ZipComment);
  EXPECT_TRUE(PackerTable.Packers[2].ZipComment);
  EXPECT_TRUE(ZipCommentConfigured());
}

TEST_F(ConfigTest, KeepDateInAnyCase) {
  Read("FASTER\n");
  EXPECT_FALSE(RunSettings.KeepDate);
  Read("keepdate\n");
  EXPECT_TRUE(RunSettings.KeepDate);
  Read("KEEPDATE the rest is ignored\n");
  EXPECT_TRUE(RunSettings.KeepDate);
  // KEEPDATES is a different word, and the other line is a comment. The read before this one had
  // set the flag, so false also shows that nothing is carried over.
  Read("KEEPDATES\n;KEEPDATE\n");
  EXPECT_FALSE(RunSettings.KeepDate);
}

TEST_F(ConfigTest, TenPackersAtMost) {
  std::string lines;
  // The eleventh line repeats the extension Z0X of the first, so its command, cmd10, is what tells
  // it apart.
  for (int i = 0; i < 11; ++i)
    lines += "ARC   Z" + std::to_string(i % 10) + "X cmd" + std::to_string(i) + "\n";
  Read(lines);
  EXPECT_EQ(PackerTable.PackerCount, 10);
  // Slot 10 holds the line made with i = 9; the eleventh line did not overwrite it.
  EXPECT_EQ(PackerTable.Packers[10].Command, "cmd9");
}

TEST_F(ConfigTest, CommentsAndLinesThatAreNotKeywords) {
  Read(
      ";BANNERFILE a\n"
      "%FASTER\n"
      "  ;BANNERFILE b\n"      // not in the first column: no comment, no keyword
      "BANNERFILE c ; note\n"  // text behind a value is part of it
      "BANNERFILE\td\n"        // a tab joins keyword and value
      "FASTERX\n"
      "\n"
      "   \n");
  // The tab line reads as BANNERFILEd, which is no keyword, so the path from the line before it
  // stays.
  EXPECT_EQ(RunSettings.BannerPath, "c ; note");
  EXPECT_FALSE(RunSettings.FastMode);
}

TEST_F(ConfigTest, AwkwardBytesAndLineEnds) {
  // CR alone, LF alone, a NUL, an overlong line cut at 255 characters with
  // the rest skipped, and a Ctrl-Z that ends the file.
  const std::string longValue(300, 'v');
  // The s suffix keeps the NUL and the text behind it in the string. The literal is split after
  // \x1A because the A of ARC would otherwise count as another hex digit.
  Read("FASTER\rBANNERFILE b\nARC   ZIP z\0ip\r\nLOGFILE "s + longValue + "\r\n" +
       "FILEAREACTL a\x1A"
       "ARC   ARJ arj\r\n");
  EXPECT_TRUE(RunSettings.FastMode);
  EXPECT_EQ(RunSettings.BannerPath, "b");
  // LOGFILE and its blank take 8 of the 255 characters, which leaves 247 of the 300.
  EXPECT_EQ(RunSettings.LogPath, std::string(255 - 8, 'v'));
  EXPECT_EQ(RunSettings.AreaListPath, "a");
  ASSERT_EQ(PackerTable.PackerCount, 1);
  EXPECT_EQ(PackerTable.Packers[1].Command, "zip");
}

TEST_F(ConfigTest, NoFinalLineEndAndEmptyFile) {
  Read("FASTER");
  EXPECT_TRUE(RunSettings.FastMode);
  Read("");
  EXPECT_EQ(PackerTable.PackerCount, 0);
  EXPECT_FALSE(RunSettings.FastMode);
}

// ReadAreaListAt empties AreaList before it reads. Its result is dropped here, so a list that
// could not be opened would show up in the count of areas.
class AreaListTest : public ConfigTest {
 protected:
  void ReadList(const std::string& text) {
    WriteFile(dir_ / "FILEAREA.CTL", text);
    ReadAreaListAt(dir_ / "FILEAREA.CTL");
  }
};

TEST_F(AreaListTest, DownloadLinesBecomeDirectoriesWithOneSeparator) {
  ReadList(
      "DOWNLOAD /srv/files/games\r\n"
      "download /srv/files/tools/\r\n"
      "Download /srv/Files/Umlaut\x84 \r\n"
      ";DOWNLOAD /skipped\r\n"
      "DOWNLOADX /skipped\r\n"
      "UPLOAD /skipped\r\n"
      "DOWNLOAD\r\n"
      "DOWNLOAD /srv/files/games\r\n");
  // Five of the eight lines count: the bare DOWNLOAD gives "/" alone, and a directory named twice
  // is kept twice.
  ASSERT_EQ(AreaList.AreaCount, 5);
  EXPECT_EQ(AreaList.Areas[1], "/srv/files/games/");
  EXPECT_EQ(AreaList.Areas[2], "/srv/files/tools/");
  EXPECT_EQ(AreaList.Areas[3], "/srv/Files/Umlaut\x84 /");  // blanks stay, case kept
  EXPECT_EQ(AreaList.Areas[4], "/");
  EXPECT_EQ(AreaList.Areas[5], "/srv/files/games/");
}

TEST_F(AreaListTest, StopsAfterFiveHundredDirectories) {
  std::string lines;
  for (int i = 1; i <= 520; ++i) lines += "DOWNLOAD /d" + std::to_string(i) + "\n";
  ReadList(lines);
  EXPECT_EQ(AreaList.AreaCount, 500);
  // The first 500 lines are kept in their order; the last 20 are dropped.
  EXPECT_EQ(AreaList.Areas[500], "/d500/");
}

TEST(DefaultArea, TheCurrentDirectoryWithOneSeparator) {
  SetDefaultArea();
  // AreaList is global and may still hold the areas of an earlier test, so a count of 1 also means
  // that the list was replaced.
  ASSERT_EQ(AreaList.AreaCount, 1);
  EXPECT_EQ(AreaList.Areas[1], DosCurrentDirectory() + "/");
}

}  // namespace

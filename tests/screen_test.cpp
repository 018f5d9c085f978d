// Tests of the screen writer and the main screen, read cell by cell.
#include <gtest/gtest.h>

#include <cstring>

#include "archive/passstate.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "platform/dosservices.h"
#include "platform/tests/screencells.h"
#include "screen/mainscreen.h"
#include "screen/screenwriter.h"

namespace {

// Checks which cells the screen writer and the main screen fill, by reading characters and
// attributes back after each call. ScreenTest zeroes the cells before a test, so one that still
// reads as zero was not written, which shows where output stopped. MainScreenTest adds Draw, which
// loads the global packer table and settings before it paints the panel. Columns and rows count
// from 1.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { std::memset(ScreenCells(), 0, kScreenBytes); }
};

TEST_F(ScreenTest, WriteAtStoresCharacterAndAttributeAndWraps) {
  WriteAt(76, 3, 15, 0, "ABCDE");
  EXPECT_EQ(ScreenText(76, 3, 5), "ABCDE");
  EXPECT_EQ(AttrAt(76, 3), 0x0F);
  EXPECT_EQ(CharAt(1, 4), '\0');
  // Columns 77 to 80 take ABCD, so E wraps to column 1 of row 6; the write from column 76 above
  // ends exactly in column 80 and leaves the next row alone.
  WriteAt(77, 5, 7, 0, "ABCDE");
  EXPECT_EQ(CharAt(1, 6), 'E');
  EXPECT_EQ(AttrAt(1, 6), 0x07);
  WriteAt(79, 25, 7, 0, "XYZ");  // nothing is written past the last cell
  EXPECT_EQ(ScreenText(79, 25, 2), "XY");
  const int cursorX = DosWhereX();
  WriteAt(1, 1, 7, 0, "");
  EXPECT_EQ(DosWhereX(), cursorX);
}

TEST_F(ScreenTest, WriteCenteredColumns) {
  const struct {
    int Length;
    // The columns follow 41 - Length / 2 in integer division: 5 gives 39, 6 gives 38, 80 gives 1.
    int Column;
  } cases[] = {{5, 39}, {6, 38}, {43, 20}, {60, 11}, {63, 10}, {79, 2}, {80, 1}};
  for (const auto& c : cases) {
    std::memset(ScreenCells(), 0, kScreenBytes);
    WriteCentered(4, 5, 0, std::string(static_cast<std::size_t>(c.Length), '*'));
    EXPECT_EQ(CharAt(c.Column, 4), '*') << c.Length;
    if (c.Column > 1) {
      EXPECT_EQ(CharAt(c.Column - 1, 4), '\0') << c.Length;
    }
    EXPECT_EQ(AttrAt(c.Column, 4), 0x05);
  }
}

TEST_F(ScreenTest, StatusFieldIsBlankedAndCut) {
  ShowStatus(std::string(40, 'L'));
  // The field is columns 33 to 65, so 7 of the 40 letters are dropped.
  EXPECT_EQ(ScreenText(33, 12, 33), std::string(33, 'L'));
  EXPECT_EQ(CharAt(66, 12), '\0');
  // A shorter text must wipe the longer one before it: 5 letters and 28 blanks fill the 33 cells.
  ShowStatus("short");
  EXPECT_EQ(ScreenText(33, 12, 33), "short" + std::string(28, ' '));
  EXPECT_EQ(AttrAt(65, 12), 0x07);
  ClearStatus();
  EXPECT_EQ(ScreenText(33, 12, 33), std::string(33, ' '));
}

class MainScreenTest : public ScreenTest {
 protected:
  void Draw(std::initializer_list<const char*> exts, bool fast = false, bool list = false,
            const std::string& listPath = "") {
    // The globals outlive a drawing, so all of these are set anew each time. The pre-increment
    // below fills the slots from 1, with PackerCount the last one used.
    PackerTable = PackerTableRecord();
    for (const char* ext : exts) PackerTable.Packers[++PackerTable.PackerCount].Ext = ext;
    RunSettings.FastMode = fast;
    RunSettings.UseAreaList = list;
    RunSettings.AreaListPath = listPath;
    DrawMainScreen();
  }
};

TEST_F(MainScreenTest, TemplateFrameAndVersion) {
  Draw({"ZIP"});
  EXPECT_EQ(ScreenText(37, 10, 6), "v1.00\xE1");
  EXPECT_EQ(AttrAt(37, 10), 0x0F);
  EXPECT_EQ(ScreenText(5, 12, 12), "WORKiNG ON: ");
  EXPECT_EQ(ScreenText(67, 12, 13), " STATiSTiCS: ");
  EXPECT_EQ(AttrAt(30, 12), 0x08);
  EXPECT_EQ(ScreenText(1, 11, 1) + ScreenText(80, 11, 1), "\xC9\xBB");
  EXPECT_EQ(ScreenText(34, 17, 14), "[ESC] TO EXIT ");
  EXPECT_EQ(ScreenText(1, 17, 1) + ScreenText(80, 17, 1), "\xC8\xBC");
  EXPECT_EQ(ScreenText(7, 16, 9), "LOCATiON:");
  EXPECT_EQ(CharAt(1, 18), '\0');  // rows below the panel stay as they were
}

TEST_F(MainScreenTest, OnePacker) {
  Draw({"ZIP"});
  EXPECT_EQ(ScreenText(68, 13, 3), "ZIP");
  EXPECT_EQ(CharAt(77, 13), '0');
  EXPECT_EQ(ScreenText(67, 14, 4), "N0NE");
  EXPECT_EQ(CharAt(77, 14), ' ');
  EXPECT_EQ(ScreenText(66, 16, 5), " N0NE");
  EXPECT_EQ(CharAt(77, 16), ' ');
  EXPECT_EQ(CharAt(4, 14), ' ');
  EXPECT_EQ(CharAt(4, 15), ' ');
  EXPECT_EQ(AreaList.AreaCount, 1);  // the current directory is the area
}

TEST_F(MainScreenTest, FourAndSixPackers) {
  // The empty extension shows N0NE like an absent packer, but its slot exists, so its counter is 0
  // and not blank.
  Draw({"ZIP", "", "LZH", "A"});
  EXPECT_EQ(ScreenText(67, 14, 4), "N0NE");
  EXPECT_EQ(CharAt(77, 14), '0');
  EXPECT_EQ(ScreenText(66, 16, 6), "  AER ");  // the rest of OTHER stays
  EXPECT_EQ(CharAt(77, 16), '0');
  Draw({"ZIP", "ARJ", "LZH", "RAR", "ARC", "ZOO"});
  EXPECT_EQ(ScreenText(66, 16, 5), "OTHER");
  EXPECT_EQ(CharAt(77, 16), '0');
}

TEST_F(MainScreenTest, MarksAndLocation) {
  // 49 letters from column 17 end in column 65, just before the field checked last.
  Draw({"ZIP"}, true, true, std::string(49, 'L'));
  EXPECT_EQ(CharAt(4, 14), 'X');
  EXPECT_EQ(CharAt(4, 15), 'X');
  EXPECT_EQ(ScreenText(17, 16, 49), std::string(49, 'L'));
  EXPECT_EQ(ScreenText(66, 16, 5), " N0NE");
}

TEST_F(MainScreenTest, CountersEndInColumn77) {
  Draw({"ZIP", "ARJ", "LZH", "RAR", "ARC"});
  Counters = CountersRecord();
  Counters.CountFor[1] = 7;
  ShowCount(1);
  EXPECT_EQ(CharAt(77, 13), '7');
  Counters.CountFor[2] = 12345;
  ShowCount(2);
  EXPECT_EQ(ScreenText(73, 14, 5), "12345");
  Counters.CountFor[3] = 123456;
  ShowCount(3);
  EXPECT_EQ(ScreenText(72, 15, 6), "123456");
  Counters.OtherCount = 42;
  // With five packers the last row shows OtherCount, not CountFor[5].
  ShowCount(5);
  EXPECT_EQ(ScreenText(76, 16, 2), "42");
}

}  // namespace

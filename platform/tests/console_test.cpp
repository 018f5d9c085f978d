// The cell buffer and the console on top of it: clearing, the cursor,
// wrapping at the right edge and scrolling at the bottom.
#include <string>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "platform/tests/screencells.h"

namespace {

// Every test starts from attribute 07h, a blank screen and the cursor at 1,1, since the console
// calls take no object and what one test leaves behind would reach the next. SetUp sets the
// attribute before it clears, because clearing fills the cells with the current attribute. The
// tests then act through the Dos calls and check the cursor and the cells, two bytes each: the
// character, then its attribute.
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    DosSetTextAttr(0x07);
    DosClearScreen();
  }
};

TEST_F(ConsoleTest, BothModesShareOneBuffer) {
  EXPECT_EQ(DosScreenBuffer(3), DosScreenBuffer(7));
}

TEST_F(ConsoleTest, ClearFillsBlanksInTheCurrentAttribute) {
  DosGotoXY(10, 10);
  DosWriteText("junk");
  DosSetTextAttr(0x1E);
  DosClearScreen();
  EXPECT_EQ(DosWhereX(), 1);
  EXPECT_EQ(DosWhereY(), 1);
  // Checks the raw bytes of all cells, so a blank that kept the old attribute 07h fails as well as
  // leftover text.
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    ASSERT_EQ(DosScreenBuffer(3)[i * 2], ' ') << i;
    ASSERT_EQ(DosScreenBuffer(3)[i * 2 + 1], 0x1E) << i;
  }
}

TEST_F(ConsoleTest, GotoIgnoresPositionsOffTheScreen) {
  struct Position {
    int column, row;
    bool taken;
  };
  const Position positions[] = {{1, 1, true},  {80, 25, true}, {0, 5, false},   {81, 5, false},
                                {5, 0, false}, {5, 26, false}, {-1, -1, false}, {40, 12, true}};
  for (const Position& p : positions) {
    SCOPED_TRACE(testing::Message() << p.column << "," << p.row);
    // A known start at 3,4 makes a refused move visible: both coordinates must stay, even when
    // only one of them is out of range.
    DosGotoXY(3, 4);
    DosGotoXY(p.column, p.row);
    EXPECT_EQ(DosWhereX(), p.taken ? p.column : 3);
    EXPECT_EQ(DosWhereY(), p.taken ? p.row : 4);
  }
}

TEST_F(ConsoleTest, TextGoesToTheCursorInTheCurrentAttribute) {
  DosGotoXY(24, 15);
  DosSetTextAttr(0x8C);
  EXPECT_EQ(DosWriteText("RUNTIME ERROR 2"), 0);
  EXPECT_EQ(RowText(15), std::string(23, ' ') + "RUNTIME ERROR 2");
  EXPECT_EQ(AttrAt(24, 15), 0x8C);
  EXPECT_EQ(AttrAt(38, 15), 0x8C);
  // The 15 characters fill columns 24 to 38; the cells on both sides keep the attribute of SetUp.
  EXPECT_EQ(AttrAt(39, 15), 0x07);
  EXPECT_EQ(AttrAt(23, 15), 0x07);
  EXPECT_EQ(DosWhereX(), 39);
  EXPECT_EQ(DosWhereY(), 15);
}

TEST_F(ConsoleTest, ControlBytesAreStoredAsCharacters) {
  // The length 6 is given because the text holds a NUL; carriage return, line feed and bell each
  // take a cell and move nothing.
  EXPECT_EQ(DosWriteText(std::string("a\r\n\x07\0b", 6)), 0);
  EXPECT_EQ(RowText(1), std::string("a\r\n\x07\0b", 6));
  EXPECT_EQ(DosWhereX(), 7);
}

TEST_F(ConsoleTest, TextWrapsPastColumn80) {
  DosGotoXY(78, 3);
  // Columns 78 to 80 take "abc", then "de" starts row 4 and leaves the cursor in column 3.
  DosWriteText("abcde");
  EXPECT_EQ(RowText(3), std::string(77, ' ') + "abc");
  EXPECT_EQ(RowText(4), "de");
  EXPECT_EQ(DosWhereX(), 3);
  EXPECT_EQ(DosWhereY(), 4);
}

TEST_F(ConsoleTest, TextPastTheLastRowScrollsUp) {
  DosWriteText("top");
  DosGotoXY(1, 2);
  DosWriteText("second");
  DosGotoXY(79, 25);
  DosSetTextAttr(0x4F);
  // "xy" fills columns 79 and 80 of row 25; "z" then needs a new row, so all rows move up one and
  // "top" is lost.
  DosWriteText("xyz");
  EXPECT_EQ(RowText(1), "second");
  EXPECT_EQ(RowText(24), std::string(78, ' ') + "xy");
  EXPECT_EQ(RowText(25), "z");
  EXPECT_EQ(AttrAt(2, 25), 0x4F) << "the new row is blank in the current attribute";
  EXPECT_EQ(AttrAt(1, 1), 0x07);
  EXPECT_EQ(DosWhereX(), 2);
  EXPECT_EQ(DosWhereY(), 25);
}

TEST_F(ConsoleTest, NewLineGoesToColumnOneAndScrollsAtTheBottom) {
  DosWriteText("one");
  EXPECT_EQ(DosWriteNewLine(), 0);
  EXPECT_EQ(DosWhereX(), 1);
  EXPECT_EQ(DosWhereY(), 2);
  DosWriteText("two");
  DosGotoXY(5, 25);
  // From the last row the cursor stays in row 25 and the text moves instead: "two" goes from row 2
  // to row 1.
  DosWriteNewLine();
  EXPECT_EQ(DosWhereX(), 1);
  EXPECT_EQ(DosWhereY(), 25);
  EXPECT_EQ(RowText(1), "two");
}

}  // namespace

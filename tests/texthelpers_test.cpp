// Tests of the shared text helpers. They need neither files nor the host, so
// the Windows test program runs them too.
#include "config/texthelpers.h"

#include <gtest/gtest.h>

namespace {

struct TextCase {
  std::string In;
  std::string Out;
};

TEST(CleanLine, DropsControlsAndLeadingBlanksOnly) {
  const TextCase cases[] = {
      {"  A  B \t", "A  B "},            // inner runs and a trailing blank stay
      {"KEY\tvalue", "KEYvalue"},        // a tab does not separate words
      {" \t \r\n", ""},                  // blanks and controls only
      {std::string("\0X\x1F", 3), "X"},  // NUL and other controls go anywhere
      {"\xE1\xFF x", "\xE1\xFF x"},      // bytes above 7Fh are visible
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.In;
    CleanLine(text);
    EXPECT_EQ(text, c.Out) << "input: " << c.In;
  }
}

TEST(FirstWord, EndsAtTheFirstBlankAndIsUpperCased) {
  const TextCase cases[] = {
      {"BannerFile c:\\x", "BANNERFILE"},
      {"download", "DOWNLOAD"},
      {" leading", ""},
      {"", ""},
      {"a\tb c", "A\tB"},
  };
  for (const auto& c : cases) EXPECT_EQ(FirstWord(c.In), c.Out) << c.In;
}

TEST(Upcase, MapsAsciiLettersAndTheThreeUmlautsOnly) {
  EXPECT_EQ(Upcase("abz{`@"), "ABZ{`@");
  EXPECT_EQ(Upcase("\x84\x94\x81"), "\x8E\x99\x9A");
  EXPECT_EQ(Upcase("\xE1\x82"), "\xE1\x82");  // sharp s and e acute stay
}

TEST(ContainsText, IgnoresCaseAndNeedsAWholeMatch) {
  EXPECT_TRUE(ContainsText("ZIP -Z FILE", "file"));
  EXPECT_TRUE(ContainsText("zip -z file", "FILE"));
  EXPECT_TRUE(ContainsText("a>b", ">"));
  EXPECT_FALSE(ContainsText("ab", "abc"));
  EXPECT_FALSE(ContainsText("", ">"));
  EXPECT_FALSE(ContainsText("abc", ""));
}

TEST(ShortenPath, CutsToTheWidthWithTwoDots) {
  const std::string fifty(50, 'p');
  EXPECT_EQ(ShortenPath(fifty, 50), fifty);
  EXPECT_EQ(ShortenPath(fifty + "q", 50), std::string(48, 'p') + "..");
  EXPECT_EQ(ShortenPath("abcd", 3), "a..");
}

TEST(StrToLong, ReadsWholeNumbersOrGivesZero) {
  const struct {
    std::string Text;
    int32_t Value;
  } cases[] = {
      {" 7", 7},
      {"7 ", 0},
      {"2x", 0},
      {"", 0},
      {"   ", 0},
      {"-1", -1},
      {"+12", 12},
      {"-", 0},
      {"$", 0},
      {"$ff", 255},
      {"$FFFFFFFF", -1},
      {"$100000000", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", 0},
      {"99999999999999999999", 0},
      {"-$10", -16},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToLong(c.Text), c.Value) << "'" << c.Text << "'";
}

TEST(NumberTexts, TwoDigitsHexAndDecimal) {
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(59), "59");
  EXPECT_EQ(TwoDigits(100), "100");
  EXPECT_EQ(HexWord(0), "0000");
  EXPECT_EQ(HexWord(65535), "FFFF");
  EXPECT_EQ(HexWord(0x02C2), "02C2");
  EXPECT_EQ(LongToStr(INT32_MIN), "-2147483648");
}

}  // namespace

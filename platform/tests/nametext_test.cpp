// Names between the host's text (UTF-8) and code page 437: what the screen
// and the log show, and the form a name takes in "FILES.PNX".
#include <string>

#include "gtest/gtest.h"
#include "platform/dosservices.h"

namespace {

// Tables of names drive the conversions in both directions. The form for display accepts whatever
// it is given: a character without a place in the code page becomes one question mark, and bytes
// that are not valid UTF-8 pass through as they are. The form for the index is strict and refuses
// such names, as well as ones that are too long, because a name it accepts must convert back to
// exactly the same text.
TEST(NameTextTest, ShownInCodePage437WithAQuestionMarkForTheRest) {
  const struct {
    const char* Why;
    std::string Name;
    std::string Shown;
  } cases[] = {
      {"plain letters", "GAME.ZIP", "GAME.ZIP"},
      {"Latin letters the code page has", "\xC3\x84rger \xC3\xA9t\xC3\xA9.ZIP",
       "\x8Erger \x82t\x82.ZIP"},
      {"Greek it has and has not", "\xCE\xB1\xCE\xB2\xCE\xA3.ZIP", "\xE0?\xE4.ZIP"},
      {"Cyrillic", "\xD0\x96\xD0\xB8.ZIP", "??.ZIP"},
      {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.ZIP", "???.ZIP"},
      {"an emoji is one character", "\xF0\x9F\x98\x80.ZIP", "?.ZIP"},
      {"box drawing", "\xE2\x94\x80\xE2\x95\x90", "\xC4\xCD"},
      {"a byte of no UTF-8 character stays", "\xC4rger \x81.ZIP", "\xC4rger \x81.ZIP"},
      {"a path in code page 437 with a UTF-8 name",
       "C:\\GR\x9A"
       "SSE\\\xC3\x84.ZIP",
       "C:\\GR\x9A"
       "SSE\\\x8E.ZIP"},
      {"an overlong form is no character", "\xC0\xAF.ZIP", "\xC0\xAF.ZIP"},
      {"a surrogate half is no character", "\xED\xA0\x80.ZIP", "\xED\xA0\x80.ZIP"},
      {"a sequence cut short", "A\xE6\x97", "A\xE6\x97"},
  };
  for (const auto& c : cases) EXPECT_EQ(DosShownName(c.Name), c.Shown) << c.Why;
}

TEST(NameTextTest, CodePageFormOfAnIndexName) {
  const struct {
    const char* Why;
    std::string Name;
    bool Short;
    std::string CodePage;
  } cases[] = {
      {"plain", "GAME.ZIP", true, "GAME.ZIP"},
      {"umlauts", "\xC3\x84rger.ZIP", true, "\x8Erger.ZIP"},
      {"12 bytes in the code page, 18 in UTF-8",
       "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC"
       "12.ZIP",
       true,
       "\x8E\x99\x9A\x84\x94\x81"
       "12.ZIP"},
      {"13 bytes", "THIRTEEN_.ZIP", false, ""},
      {"a character it has not", "\xCE\xB2.ZIP", false, ""},
      {"not UTF-8", "\xC4rger.ZIP", false, ""},
      {"empty", "", true, ""},
  };
  for (const auto& c : cases) {
    // Starting with old text shows that the call replaces it, leaving an empty string for a
    // refused name and for an empty one.
    std::string codePage = "left over";
    // The limit of 12 counts code page bytes: six umlauts and "12.ZIP" fit, though they take 18
    // bytes in UTF-8.
    EXPECT_EQ(DosCodePageName(c.Name, 12, codePage), c.Short) << c.Why;
    EXPECT_EQ(codePage, c.CodePage) << c.Why;
    // Only accepted names are converted back; a refused one has left nothing to convert.
    if (c.Short) {
      EXPECT_EQ(DosNameFromCodePage(codePage), c.Name) << c.Why;
    }
  }
  EXPECT_TRUE(DosIsUtf8("\xF0\x9F\x98\x80 \xC3\x84"));
  EXPECT_FALSE(DosIsUtf8("\xF4\x90\x80\x80"));  // above 10FFFFh
  // In UTF-8 this byte can only continue a character, so it is invalid alone, though it is a
  // letter in the code page.
  EXPECT_FALSE(DosIsUtf8("\x8E"));
}

}  // namespace

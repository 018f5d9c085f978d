// Tests of the banner turned into a ZIP comment, and of the banners that
// cannot be one. Compiled into the test programs of both hosts.
#include <gtest/gtest.h>

#include <string>

#include "archive/zipcomment.h"

namespace {

using namespace std::string_literals;

// Feeds banners through ZipCommentFromBanner and compares the resulting comment, then passes such
// comments to CheckZipComment and compares the fault. Both tests are tables whose What text names
// the failing row. The check sees only the converted text, so added CRs count toward its length
// and anything after a Ctrl-Z does not.
TEST(ZipBanner, LineEndsBecomeCrLfAndCtrlZEndsTheText) {
  const struct {
    const char* What;
    // The s suffix gives a literal its full length; as a plain C string the row that starts with
    // NUL would be empty. Splitting a literal after \x1A keeps a following b from being read as
    // another hex digit.
    std::string Banner;
    std::string Comment;
  } cases[] = {
      {"CR LF stays", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"lone LF", "a\nb\n", "a\r\nb\r\n"},
      {"lone CR", "a\rb\r", "a\r\nb\r\n"},
      {"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb"},
      {"CR CR LF", "a\r\r\n", "a\r\n\r\n"},
      {"no final line end", "a\r\nlast", "a\r\nlast"},
      {"a line holding only a dot does not end it", "a\n.\nb\n", "a\r\n.\r\nb\r\n"},
      {"Ctrl-Z and what follows are dropped",
       "a\r\n\x1A"
       "SAUCE00\r\nmore",
       "a\r\n"},
      {"the first Ctrl-Z ends the text",
       "a\x1A"
       "b\x1A",
       "a"},
      {"Ctrl-Z at the start",
       "\x1A"
       "x",
       ""},
      {"every other byte stays", "\0\x1B[1m\xDB\xB0\t\x7F"s, "\0\x1B[1m\xDB\xB0\t\x7F"s},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ZipCommentFromBanner(c.Banner), c.Comment) << c.What;
}

TEST(ZipBanner, TooLongOrHoldingTheEndSignature) {
  // The limit is 65,535 bytes after conversion: 65,534 x's and one LF become 65,536 and are too
  // long, while 100 x's before a Ctrl-Z leave just 100.
  const struct {
    const char* What;
    std::string Banner;
    ZipBannerFault Fault;
  } cases[] = {
      {"65,535 bytes", std::string(65535, 'x'), ZipBannerFault::kNone},
      {"65,536 bytes", std::string(65536, 'x'), ZipBannerFault::kTooLong},
      {"65,535 bytes of which one lone LF", std::string(65534, 'x') + "\n",
       ZipBannerFault::kTooLong},
      {"too long, but cut by a Ctrl-Z", std::string(100, 'x') + "\x1A" + std::string(70000, 'y'),
       ZipBannerFault::kNone},
      {"the end signature", "Board\r\nPK\x05\x06\r\n", ZipBannerFault::kEndSignature},
      {"the signature after a Ctrl-Z is dropped", "Board\x1APK\x05\x06", ZipBannerFault::kNone},
      {"other signatures are text", "PK\x01\x02 PK\x03\x04 PK\x06\x06 PK\x05",
       ZipBannerFault::kNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckZipComment(ZipCommentFromBanner(c.Banner)), c.Fault) << c.What;
  }
}

}  // namespace

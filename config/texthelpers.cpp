// texthelpers.cpp: the shared text helpers. Texts are code page 437 bytes.
#include "config/texthelpers.h"

#include "platform/dosservices.h"

namespace {

// Cleans, compares and converts byte strings for the readers and the notes. Comparison rests on
// Upcase, which FirstWord and ContainsText apply, so letter case is ignored by the same rule in
// both. CleanLine changes its argument in place, while the other text helpers return a new string.
const char kHexDigits[] = "0123456789ABCDEF";

// Upper-casing of one code page 437 byte: a..z and the three umlauts.
char UpcaseChar(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would match no case below.
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0x61 && b <= 0x7A) return static_cast<char>(b - 0x20);
  switch (b) {
    case 0x84:
      return '\x8E';  // a umlaut
    case 0x94:
      return '\x99';  // o umlaut
    case 0x81:
      return '\x9A';  // u umlaut
    default:
      return c;
  }
}

// Gives -1 for a character that is no hexadecimal digit; StrToLong relies on it to reject the
// text.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string HexByte(uint8_t value) {
  return {kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

}  // namespace

std::string Cut(const std::string& text, std::size_t capacity) {
  return text.size() <= capacity ? text : text.substr(0, capacity);
}

// Drops control characters everywhere and blanks before the first visible
// character; blanks after it stay, trailing ones included.
void CleanLine(std::string& text) {
  std::string kept;
  bool begun = false;
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20) continue;
    if (b == 0x20 && !begun) continue;
    if (b > 0x20) begun = true;
    kept += c;
  }
  text = kept;
}

std::string FirstWord(const std::string& text) {
  // Without a blank the whole text is the word; a leading blank gives an empty word, so clean the
  // line first.
  return Upcase(text.substr(0, text.find(' ')));
}

std::string Upcase(const std::string& text) {
  std::string result = text;
  for (char& c : result) c = UpcaseChar(c);
  return result;
}

bool ContainsText(const std::string& text, const std::string& pattern) {
  // find would report an empty pattern as present at position 0 of any text.
  if (text.empty() || pattern.empty()) return false;
  return Upcase(text).find(Upcase(pattern)) != std::string::npos;
}

std::string ShortenPath(const std::string& text, int16_t width) {
  // A width below 3 leaves the text whole, even if it is longer; width 8 keeps six characters and
  // adds two dots.
  if (width < 3 || text.size() <= static_cast<std::size_t>(width)) return text;
  return text.substr(0, static_cast<std::size_t>(width - 2)) + "..";
}

std::string LongToStr(int32_t number) {
  return std::to_string(number);
}

// Reads a decimal or "$"-hexadecimal number that runs to the end of the
// text; anything unreadable gives 0.
int32_t StrToLong(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i < text.size() && text[i] == '$') {
    ++i;
    if (i == text.size()) return 0;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
      const int digit = HexValue(text[i]);
      if (digit < 0) return 0;
      value = value * 16 + static_cast<uint64_t>(digit);
      // Tested after each digit, so the 64-bit value cannot wrap however long the text is.
      if (value > 0xFFFFFFFFu) return 0;
    }
    // The digits are a 32-bit pattern: "$FFFFFFFF" gives -1, and so does "-$1".
    auto pattern = static_cast<uint32_t>(value);
    if (negative) pattern = 0u - pattern;
    return static_cast<int32_t>(pattern);
  }
  if (i == text.size()) return 0;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    // A trailing blank also ends here, so "12 " reads as 0.
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    // Lets 2147483648 itself pass because "-2147483648" is valid; without the minus the range test
    // below turns it into 0.
    if (value > int64_t{2147483648}) return 0;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return 0;
  return static_cast<int32_t>(value);
}

std::string TwoDigits(uint16_t number) {
  std::string text = std::to_string(number);
  return text.size() == 1 ? "0" + text : text;
}

std::string HexWord(uint16_t value) {
  return HexByte(static_cast<uint8_t>(value >> 8)) + HexByte(static_cast<uint8_t>(value & 0xFF));
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  uint16_t attributes = 0;
  if (DosGetAttributes(path, attributes) != 0) return false;
  // A directory or volume label does not count as a file, nor does a path whose attributes cannot
  // be read.
  return (attributes & (kAttrDirectory | kAttrVolume)) == 0;
}

void Wait(uint16_t milliseconds) {
  // The largest argument, 65535, becomes 65535000, which fits in 32 bits.
  DosWait(uint32_t{milliseconds} * 1000u);
}

// nametext.cpp: names and paths between the host's text and code page 437.
// Inside, a name is the host's text: UTF-8 (on POSIX the bytes the file
// system holds, which need not be UTF-8). The screen, the log and the short
// index records are code page 437. A text is read character by character:
// a UTF-8 sequence is its character, and a byte that is no part of one is
// taken for the code page 437 character it stands for, as a path written
// into a configuration file in that code page has it.
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/dosservices.h"
#include "platform/host.h"

namespace {

constexpr char32_t kNoCharacter = 0xFFFFFFFF;

// The characters of the bytes 80h to FFh as the host's code page 437 has
// them, and the other way round (sorted by character). A character the host
// cannot tell ("?") has no byte.
struct CodePageTable {
  char32_t Upper[128];
  std::array<std::pair<char32_t, uint8_t>, 128> Bytes;
  size_t ByteCount = 0;

  CodePageTable() {
    char32_t chars[256];
    HostCodePageChars(chars);
    for (int c = 0; c < 128; ++c) {
      Upper[c] = chars[c + 128];
      if (Upper[c] == U'?') continue;
      Bytes[ByteCount++] = {Upper[c], static_cast<uint8_t>(c + 128)};
    }
    std::sort(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(ByteCount));
  }
};

const CodePageTable& CodePage() {
  static const CodePageTable table;
  return table;
}

// The code page 437 byte of a character; false when the code page has none.
bool CodePageByte(char32_t character, uint8_t& byte) {
  if (character < 0x80) {
    byte = static_cast<uint8_t>(character);
    return true;
  }
  const CodePageTable& table = CodePage();
  const auto* begin = table.Bytes.data();
  const auto* end = begin + table.ByteCount;
  const auto* found = std::lower_bound(begin, end, std::make_pair(character, uint8_t{0}));
  if (found == end || found->first != character) return false;
  byte = found->second;
  return true;
}

// The UTF-8 sequence at text[at]: its character and length; kNoCharacter
// when the bytes there are no whole, shortest sequence of a character (a
// surrogate half and anything above 10FFFFh are none).
char32_t Utf8At(const std::string& text, size_t at, size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  length = 1;
  if (lead < 0x80) return lead;
  size_t count = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 1, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 2, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 3, code = lead & 0x07, least = 0x10000;
  } else {
    return kNoCharacter;
  }
  if (at + count >= text.size()) return kNoCharacter;
  for (size_t i = 1; i <= count; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return kNoCharacter;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kNoCharacter;
  length = count + 1;
  return code;
}

void AppendUtf8(char32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Calls visit(code, byte) for each character of the text, in order: code is
// the character of a UTF-8 sequence, or kNoCharacter for a byte that is no
// part of one, which is `byte`. True when visit never answered false.
template <typename Visit>
bool EachCharacter(const std::string& text, Visit visit) {
  for (size_t at = 0; at < text.size();) {
    size_t length = 1;
    const char32_t code = Utf8At(text, at, length);
    if (!visit(code, static_cast<uint8_t>(text[at]))) return false;
    at += length;
  }
  return true;
}

}  // namespace

std::u32string TextCharacters(const std::string& text) {
  std::u32string chars;
  chars.reserve(text.size());
  EachCharacter(text, [&chars](char32_t code, uint8_t byte) {
    chars += code != kNoCharacter ? code : CodePage().Upper[byte - 128];
    return true;
  });
  return chars;
}

std::string Utf8Text(const std::u32string& chars) {
  std::string text;
  text.reserve(chars.size());
  for (char32_t code : chars) AppendUtf8(code, text);
  return text;
}

bool DosIsUtf8(const std::string& text) {
  return EachCharacter(text, [](char32_t code, uint8_t) { return code != kNoCharacter; });
}

std::string DosShownName(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  EachCharacter(text, [&shown](char32_t code, uint8_t byte) {
    if (code != kNoCharacter && !CodePageByte(code, byte)) byte = '?';
    shown += static_cast<char>(byte);
    return true;
  });
  return shown;
}

bool DosCodePageName(const std::string& name, size_t capacity, std::string& codePage) {
  codePage.clear();
  const bool whole = EachCharacter(name, [&](char32_t code, uint8_t byte) {
    if (code == kNoCharacter || !CodePageByte(code, byte) || codePage.size() == capacity) {
      return false;
    }
    codePage += static_cast<char>(byte);
    return true;
  });
  if (!whole) codePage.clear();
  return whole;
}

std::string DosNameFromCodePage(const std::string& codePage) {
  std::string name;
  name.reserve(codePage.size() * 2);
  for (char c : codePage) {
    const auto byte = static_cast<uint8_t>(c);
    AppendUtf8(byte < 0x80 ? byte : CodePage().Upper[byte - 128], name);
  }
  return name;
}

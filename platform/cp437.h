// cp437.h: the glyphs that code page 437 shows for its control bytes, and
// UTF-8 for a character. Each host turns the other bytes into characters by
// its own means and takes these glyphs for the control bytes, so a screen
// cell never sends a control character to the terminal or into a print.
#pragma once

#include <string>

// 01h..1Fh as the code page draws them; 00h shows as a blank.
constexpr char32_t kCp437ControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
// 7Fh, a house.
constexpr char32_t kCp437DeleteGlyph = U'\u2302';

// UTF-8 of a character of the Basic Multilingual Plane (all that code page
// 437 has).
inline std::string Utf8Of(char32_t code) {
  std::string bytes;
  if (code < 0x80) {
    bytes += static_cast<char>(code);
  } else if (code < 0x800) {
    bytes += static_cast<char>(0xC0 | (code >> 6));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | (code >> 12));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  }
  return bytes;
}

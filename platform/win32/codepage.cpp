// codepage.cpp: the program's texts against the UTF-16 of Windows, at the
// edge of every call that passes one. Paths and names are UTF-8 inside (a
// byte that is no part of a UTF-8 character stands for its code page 437
// character, as a configuration file written in that code page has it);
// keys and the screen's cells are code page 437.
#include <string>

#include "platform/win32/win32host.h"

namespace {

constexpr UINT kCodePage = 437;

bool IsHighSurrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(wchar_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::wstring Win32Wide(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char32_t code : TextCharacters(text)) {
    if (code < 0x10000) {
      wide += static_cast<wchar_t>(code);
    } else {
      code -= 0x10000;
      wide += static_cast<wchar_t>(0xD800 + (code >> 10));
      wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    }
  }
  return wide;
}

bool Win32Narrow(const std::wstring& text, std::string& narrow) {
  std::u32string chars;
  chars.reserve(text.size());
  bool whole = true;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t unit = text[i];
    if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      chars += 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      chars += U'?';  // half a character: no UTF-8 holds it
      whole = false;
    } else {
      chars += static_cast<char32_t>(unit);
    }
  }
  narrow = Utf8Text(chars);
  return whole;
}

std::string Win32DosPath(const std::wstring& path) {
  std::string narrow;
  if (Win32Narrow(path, narrow)) return narrow;
  std::wstring shortPath(MAX_PATH, L'\0');
  const DWORD length =
      GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
  if (length == 0 || length >= shortPath.size()) return narrow;
  shortPath.resize(length);
  std::string shortNarrow;
  return Win32Narrow(shortPath, shortNarrow) ? shortNarrow : narrow;
}

std::wstring Win32FromCodePage(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');  // one character per byte in this code page
  const int length = MultiByteToWideChar(kCodePage, 0, text.data(), size, wide.data(), size);
  wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return wide;
}

bool Win32ToCodePage(const std::wstring& text, std::string& narrow) {
  narrow.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  narrow.resize(text.size());  // one byte per character in this code page
  BOOL lossy = FALSE;
  const int length = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, text.data(), size,
                                         narrow.data(), size, nullptr, &lossy);
  narrow.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return length == size && !lossy;
}

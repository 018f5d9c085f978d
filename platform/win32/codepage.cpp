// codepage.cpp: code page 437, the program's own, against the UTF-16 of
// Windows names, at the edge of every call that passes a text.
#include <string>

#include "platform/win32/win32host.h"

namespace {

constexpr UINT kCodePage = 437;

}  // namespace

std::wstring Win32Wide(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');  // one character per byte in this code page
  const int length = MultiByteToWideChar(kCodePage, 0, text.data(), size, wide.data(), size);
  wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
  return wide;
}

bool Win32Narrow(const std::wstring& text, std::string& narrow) {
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

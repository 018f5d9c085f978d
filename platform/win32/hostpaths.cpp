// hostpaths.cpp: the host's conventions for paths and the current directory.
#include <string>

#include "platform/dosservices.h"
#include "platform/splitpath.h"
#include "platform/win32/win32host.h"

char DosPathSeparator() {
  return '\\';
}
const char* DosNullDevice() {
  return "NUL";
}
// Windows always sets COMSPEC; without it there is no interpreter to start.
const char* DosDefaultInterpreter() {
  return "";
}
bool DosNamesIgnoreCase() {
  return true;
}

// The invariant table, as the file system compares names.
std::wstring Win32Upcase(const std::wstring& text) {
  if (text.empty()) return text;
  std::wstring upper(text.size(), L'\0');
  const int length = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(),
                                   static_cast<int>(text.size()), upper.data(),
                                   static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (length <= 0) return text;
  upper.resize(static_cast<size_t>(length));
  return upper;
}

// Every letter upper-cased; the key holds the UTF-16 units, two bytes each,
// since an upper-case letter may have no place in code page 437 (the micro
// sign's is the Greek capital mu).
std::string DosNameKey(const std::string& name) {
  const std::wstring wide = Win32Upcase(Win32Wide(name));
  std::string key;
  key.reserve(wide.size() * 2);
  for (wchar_t unit : wide) {
    key.push_back(static_cast<char>(unit & 0xFF));
    key.push_back(static_cast<char>((unit >> 8) & 0xFF));
  }
  return key;
}

std::string DosPathCase(const std::string& path) {
  std::string upper;
  Win32Narrow(Win32Upcase(Win32Wide(path)), upper);
  return upper;
}

// "C:\" at the root of a drive, "C:\DIR" below it.
std::string DosCurrentDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return ".";
  std::wstring path(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, path.data());
  if (length == 0 || length >= size) return ".";
  path.resize(length);
  return Win32DosPath(path);
}

// A backslash, a slash or a drive colon ends the directory.
void DosSplitPath(const std::string& path, std::string& dir, std::string& name, std::string& ext) {
  SplitPathAt(path, "\\/:", dir, name, ext);
}

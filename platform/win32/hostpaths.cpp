// hostpaths.cpp: the host's conventions for paths, names and commands, and
// the current directory.
#include <string>

#include "platform/commandquoting.h"
#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

namespace {

// Every letter upper-cased; the key holds the UTF-16 units, two bytes each,
// since an upper-case letter may have no place in code page 437 (the micro
// sign's is the Greek capital mu).
std::string NameKey(const std::string& name) {
  const std::wstring wide = Win32Upcase(Win32Wide(name));
  std::string key;
  key.reserve(wide.size() * 2);
  for (wchar_t unit : wide) {
    key.push_back(static_cast<char>(unit & 0xFF));
    key.push_back(static_cast<char>((unit >> 8) & 0xFF));
  }
  return key;
}

std::string PathCase(const std::string& path) {
  std::string upper;
  Win32Narrow(Win32Upcase(Win32Wide(path)), upper);
  return upper;
}

}  // namespace

// A backslash, a slash or a drive colon ends the directory. Windows always
// sets COMSPEC; without it there is no interpreter to start. Names ignore
// letter case.
const HostConventions kHostConventions = {
    '\\', "\\/:", "NUL", "", ';', NameKey, PathCase, Win32JoinCommand, false,
};

// "C:\..." or "C:/...", or a network path "\\server\share\...". "C:DIR" and
// "\DIR" depend on the current directory of a drive, or on the current drive.
bool HostIsAbsolutePath(const std::string& path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && path[1] == ':' && separator(path[2])) {
    const char drive = path[0];
    return (drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z');
  }
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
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

// "C:\" at the root of a drive, "C:\DIR" below it.
std::string HostCurrentDirectory() {
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return ".";
  std::wstring path(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, path.data());
  if (length == 0 || length >= size) return ".";
  path.resize(length);
  return Win32DosPath(path);
}

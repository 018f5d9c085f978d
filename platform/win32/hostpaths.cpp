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

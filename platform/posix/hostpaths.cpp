// hostpaths.cpp: the host's conventions for paths and the current directory.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dosservices.h"

char DosPathSeparator() {
  return '/';
}
const char* DosNullDevice() {
  return "/dev/null";
}
const char* DosDefaultInterpreter() {
  return "/bin/sh";
}
bool DosNamesIgnoreCase() {
  return false;
}

std::string DosCurrentDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";  // the directory is gone; relative paths still work
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

// The extension starts at the last dot of the name part. Names that begin with
// a dot are hidden and never found, so they need no rule of their own.
void DosSplitPath(const std::string& path, std::string& dir, std::string& name, std::string& ext) {
  const size_t slash = path.rfind('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  dir = path.substr(0, nameStart);
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < nameStart) {
    name = path.substr(nameStart);
    ext.clear();
  } else {
    name = path.substr(nameStart, dot - nameStart);
    ext = path.substr(dot);
  }
}

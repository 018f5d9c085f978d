// hostpaths.cpp: the host's conventions for paths and the current directory.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/splitpath.h"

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
std::string DosNameKey(const std::string& name) {
  return name;
}
std::string DosPathCase(const std::string& path) {
  return path;
}

std::string DosCurrentDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";  // the directory is gone; relative paths still work
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

// Only the slash ends a directory. Names that begin with a dot are hidden and
// never found, so they need no rule of their own.
void DosSplitPath(const std::string& path, std::string& dir, std::string& name, std::string& ext) {
  SplitPathAt(path, "/", dir, name, ext);
}

// conventions.cpp: the host's conventions for paths, names and commands,
// read from its record, and the current directory.
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/host.h"

char DosPathSeparator() {
  return kHostConventions.PathSeparator;
}
const char* DosNullDevice() {
  return kHostConventions.NullDevice;
}
const char* DosDefaultInterpreter() {
  return kHostConventions.DefaultInterpreter;
}
bool DosNamesIgnoreCase() {
  return kHostConventions.NameKey != nullptr;
}
std::string DosNameKey(const std::string& name) {
  return kHostConventions.NameKey != nullptr ? kHostConventions.NameKey(name) : name;
}
std::string DosPathCase(const std::string& path) {
  return kHostConventions.PathCase != nullptr ? kHostConventions.PathCase(path) : path;
}

std::string DosCurrentDirectory() {
  return HostCurrentDirectory();
}

// The name starts after the last character that ends a directory, the
// extension at the last dot of the name; the directory keeps its closing
// separator.
void DosSplitPath(const std::string& path, std::string& dir, std::string& name, std::string& ext) {
  const size_t separator = path.find_last_of(kHostConventions.DirectoryEnds);
  const size_t nameStart = separator == std::string::npos ? 0 : separator + 1;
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

int DosJoinCommand(const std::vector<DosCommandPiece>& pieces, std::string& command) {
  return kHostConventions.JoinCommand(pieces, command);
}

// splitpath.h: the split of a path into directory, name and extension that
// both hosts' DosSplitPath use, each with its own characters that end a
// directory.
#pragma once

#include <string>

// The name starts after the last of the separators, the extension at the last
// dot of the name; the directory keeps its closing separator.
inline void SplitPathAt(const std::string& path, const char* separators, std::string& dir,
                        std::string& name, std::string& ext) {
  const size_t separator = path.find_last_of(separators);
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

// arealist.h: the download directories of a run, in the order in which the
// pass works on them; each ends in the path separator.
#pragma once

#include <string>

constexpr int kMaxAreas = 500;

struct AreaListRecord {
  int AreaCount = 0;
  std::string Areas[kMaxAreas + 1];  // numbered from 1
  // The path did not fit (its line was cut, or it has no room left for its
  // separator): it names another directory, and the area is left out.
  bool Cut[kMaxAreas + 1] = {};
};

extern AreaListRecord AreaList;

// Reads the DOWNLOAD lines of the file-area list, the first 500 of them;
// false when the list cannot be opened.
bool ReadAreaList();

// Makes the current directory the only area.
void SetDefaultArea();

// passstate.cpp: the pass's state of the run, and the record of one archive.
#include "archive/passstate.h"

bool AreaHeaderOpen = false;
uint8_t LastKey = 0;
TimeOfDay StartTime;
CountersRecord Counters;

ArchiveRecord FoundArchive(const std::string& area, const std::string& name) {
  ArchiveRecord archive;
  archive.Area = area;
  archive.Name = name;
  archive.Path = area + name;
  return archive;
}

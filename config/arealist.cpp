// arealist.cpp: the file-area list. Only its DOWNLOAD lines count; any other
// line of a file-area control file is ignored.
#include "config/arealist.h"

#include "config/configfile.h"
#include "config/confignotes.h"
#include "config/runerror.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"

AreaListRecord AreaList;

namespace {

// A directory path ends in the separator that file names follow. A path
// that does not fit its capacity with it is stored cut, and marked so.
void SetArea(int area, const std::string& path, bool cut) {
  const char separator = DosPathSeparator();
  std::string stored = path;
  if (stored.empty() || stored.back() != separator) stored += separator;
  AreaList.Areas[area] = Cut(stored, kLineCapacity);
  AreaList.Cut[area] = cut || stored.size() > kLineCapacity;
}

void AddArea(std::string line) {
  if (!line.empty() && (line[0] == ';' || line[0] == '%')) return;
  NoteAreaTabs(line);
  CleanLine(line);
  if (FirstWord(line) != "DOWNLOAD") return;
  std::string path = line.size() > 8 ? line.substr(8) : std::string();
  CleanLine(path);
  SetArea(++AreaList.AreaCount, HostPathCase(path), LineCut);
  NoteArea(AreaList.AreaCount, path, LineCut);
}

}  // namespace

bool ReadAreaList() {
  DosHandle file = -1;
  if (RunSettings.AreaListPath.empty() || RunSettings.AreaListPathCut ||
      DosOpenText(RunSettings.AreaListPath, file) != 0) {
    return false;
  }
  NoteFileStart(RunSettings.AreaListPath);
  AreaList.AreaCount = 0;
  while (ReadTextLine(file)) {
    AddArea(LineBuffer);
    // The areas after the first 500 are left out; the run says so.
    if (AreaList.AreaCount == kMaxAreas) break;
  }
  CheckIo(DosClose(file));
  return true;
}

void SetDefaultArea() {
  AreaList.AreaCount = 1;
  SetArea(1, HostPathCase(DosCurrentDirectory()), false);
}

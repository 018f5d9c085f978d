// arealist.cpp: the file-area list. Only its DOWNLOAD lines count; any other
// line of a file-area control file is ignored.
#include "config/arealist.h"

#include "config/configcheck.h"
#include "config/configfile.h"
#include "config/runerror.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "screen/screenwriter.h"

AreaListRecord AreaList;

namespace {

// A directory path ends in the separator that file names follow. A path at
// full capacity gives up its last character for it rather than going without.
std::string WithSeparator(const std::string& path) {
  const char separator = DosPathSeparator();
  if (!path.empty() && path.back() == separator) return path;
  return Cut(path, kLineCapacity - 1) + separator;
}

void AddArea(std::string line) {
  NoteRawLine(line);
  if (!line.empty() && (line[0] == ';' || line[0] == '%')) return;
  NoteAreaTabs(line);
  CleanLine(line);
  if (FirstWord(line) != "DOWNLOAD") return;
  std::string path = line.size() > 8 ? line.substr(8) : std::string();
  CleanLine(path);
  AreaList.Areas[++AreaList.AreaCount] = WithSeparator(Cut(HostPathCase(path), kLineCapacity));
  NoteArea(AreaList.AreaCount, path);
}

}  // namespace

bool ReadAreaList() {
  DosHandle file = -1;
  if (RunSettings.AreaListPath.empty() || DosOpenText(RunSettings.AreaListPath, file) != 0) {
    return false;
  }
  NoteFileStart(RunSettings.AreaListPath);
  AreaList.AreaCount = 0;
  while (ReadTextLine(file)) {
    AddArea(LineBuffer);
    if (AreaList.AreaCount == kMaxAreas) {
      // The areas after the first 500 are left out: a quiet run shows it too.
      DosKeepFinalScreen();
      DosClearScreen();
      WriteCentered(2, 5, 0, "ES WERDEN NUR DiE ERSTEN 500 VERZEiCHNiSSE BEARBEiTET.");
      DosGotoXY(1, 4);
      Wait(4000);
      break;
    }
  }
  CheckIo(DosClose(file));
  return true;
}

void SetDefaultArea() {
  AreaList.AreaCount = 1;
  AreaList.Areas[1] = WithSeparator(Cut(DosCurrentDirectory(), kLineCapacity));
}

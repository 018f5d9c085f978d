// directorypass.cpp: the pass. For each area it lists the plain files, hands
// every file whose extension matches a packer, as the record of one archive,
// to the runner (which stamps, counts, indexes and logs it, or says what it
// would do), and polls the keyboard for Esc between two files. The listing
// is read one name at a time, so a directory of any size costs no more
// memory than one search.
#include "archive/directorypass.h"

#include "archive/processedindex.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/texthelpers.h"
#include "log/logfile.h"
#include "platform/dosservices.h"
#include "screen/mainscreen.h"
#include "screen/screenwriter.h"

namespace {

PassRunner* gRunner = nullptr;

// The area being worked.
struct AreaPassRecord {
  int Number = 0;
  std::string Dir;   // with its closing separator
  DosSearch Search;  // the search over it, at the file found last
  std::string FoundExt;
  // The area's index is open and must be closed before the run ends.
  bool IndexOpen = false;
};

AreaPassRecord gArea;

constexpr int kSearchFound = 0;
constexpr int kSearchPathNotFound = 3;

const char* const kInvalidDirectory = "UNGUELTiGES VERZEiCHNiS!";
const char* const kAreaLocked = "VERZEiCHNiS iN ARBEiT!";

// The extension of a found name: what follows its last dot.
std::string ExtensionOf(const std::string& name) {
  std::string dir;
  std::string base;
  std::string ext;
  DosSplitPath(name, dir, base, ext);
  return ext.empty() ? ext : ext.substr(1);
}

void ShowDirectory() {
  WriteAt(17, 13, 7, 0, std::string(51, ' '));
  WriteAt(17, 13, 7, 0, ShortenPath(DosShownName(gArea.Dir), 50));
}

// The name's first 12 characters as code page 437 shows them.
void ShowName(const std::string& name) {
  WriteAt(18, 12, 7, 0, std::string(12, ' '));
  WriteAt(18, 12, 7, 0, DosShownName(name).substr(0, 12));
}

// The end of the area's work, at the end of its search or of the run: what
// was written there is made durable and recorded, then its index closed.
void EndAreaWork() {
  gRunner->FinishArea();
  if (gArea.IndexOpen) gRunner->CloseAreaIndex();
  gArea.IndexOpen = false;
}

// A break (Ctrl-C, a request to end) ends the run here, between two
// commands: what was stamped in the current directory stays recorded, and
// the run ends with 255, without the closing lines of the log.
void EndOnBreak() {
  if (!DosBreakPending()) return;
  ShowRunEnding();
  DosFindClose(gArea.Search);
  EndAreaWork();
  DosExit(255);
}

// One packer on the found file.
void TryPacker(int packer) {
  if (PackerTable.Packers[packer].Ext != gArea.FoundExt) return;
  if (IsIndexed(gArea.Search.Name)) return;
  EndOnBreak();
  ShowName(gArea.Search.Name);
  ShowStatus("CHANGiNG BANNER...");
  ArchiveRecord archive = FoundArchive(gArea.Dir, gArea.Search.Name);
  gRunner->StampArchive(archive, packer);
}

// A name that would name another file or a device here is not handed on.
// An archive that a packer would have taken is reported, once.
void ReportLeftOutName() {
  for (int p = 1; p <= PackerTable.PackerCount; ++p) {
    if (PackerTable.Packers[p].Ext != gArea.FoundExt) continue;
    gRunner->ReportInvalidName(FoundArchive(gArea.Dir, gArea.Search.Name).Path);
    return;
  }
}

// Esc ends the run; an extended key is read whole and dropped, as is any
// other key.
void PollKeyboard() {
  EndOnBreak();
  if (!DosKeyPressed()) return;
  LastKey = DosReadKey();
  if (LastKey == 27) {
    DosFindClose(gArea.Search);
    // What was stamped in this directory stays recorded.
    EndAreaWork();
    gRunner->EndPass(0);
  }
  if (LastKey == 0) DosReadKey();
}

// An area that is left out: the status field for the usual pause, and the
// log at levels 1 and 2 with the area's path.
void ReportArea(const char* status, const std::string& logText) {
  gRunner->ReportProblem(logText + " [" + gArea.Dir + "]");
  ShowStatus(status);
  Wait(2000);
}

void ReportInvalidDirectory(const std::string& logText) {
  ReportArea(kInvalidDirectory, logText);
}

// In fast mode, the area's index before its search; false when it cannot
// be used. An index file that is not whole records is reported: the area is
// worked as if it had no index, and the rebuild at its end writes a whole
// one.
bool OpenIndex() {
  if (!RunSettings.FastMode) return true;
  if (!gRunner->OpenAreaIndex(gArea.Dir)) {
    EndOnBreak();  // the break came while the index was read
    DosFindClose(gArea.Search);
    ReportInvalidDirectory(std::string("! ") + kInvalidDirectory);
    return false;
  }
  gArea.IndexOpen = true;
  if (const std::string line = IndexRebuiltLine(); !line.empty()) {
    gRunner->ReportProblem(line);
    ShowStatus(line);
    Wait(2000);
  }
  return true;
}

// The search, the index and the packers over one area, with its lock held.
void WorkArea() {
  int code = DosFindFirst(gArea.Dir, gArea.Search);
  if (!OpenIndex()) return;
  while (code == kSearchFound) {
    gArea.FoundExt = ExtensionOf(gArea.Search.Name);
    ClearStatus();
    if (gArea.Search.LeftOut) {
      ReportLeftOutName();
    } else {
      if (gArea.IndexOpen) NoteListedName(gArea.Search.Name);
      for (int packer = 1; packer <= PackerTable.PackerCount; ++packer) TryPacker(packer);
    }
    PollKeyboard();
    code = DosFindNext(gArea.Search);
  }
  if (code == kSearchPathNotFound) ReportInvalidDirectory(kInvalidDirectory);
  EndAreaWork();
  if (AreaHeaderOpen) LogLine("\xC0--");
}

void ProcessArea(int area) {
  gArea = AreaPassRecord();
  gArea.Number = area;
  gArea.Dir = AreaList.Areas[area];
  EndOnBreak();
  AreaHeaderOpen = false;
  WriteAt(18, 12, 7, 0, "SEARCHiNG...");
  ShowDirectory();
  if (AreaList.Cut[gArea.Number]) {
    // A path that was cut names another directory: none of it is touched.
    ReportInvalidDirectory(kInvalidDirectory);
    return;
  }
  // Another run at work on the area keeps it; this one goes on with the
  // next area.
  if (DosLockArea(gArea.Dir) == kDosAreaLocked) {
    ReportArea(kAreaLocked, std::string("! ") + kAreaLocked);
    return;
  }
  WorkArea();
  DosUnlockArea();
}

}  // namespace

void ProcessAreas(PassRunner& runner) {
  gRunner = &runner;
  DrawMainScreen();
  DosGotoXY(32, 3);
  const DosTime now = DosGetTime();
  StartTime = {now.Hour, now.Minute, now.Second};
  if (RunSettings.LogLevel > 0) OpenLog();
  // From here on the pass decides where a break ends the run.
  DosDeferBreaks();
  const int areaCount = AreaList.AreaCount;
  for (int area = 1; area <= areaCount; ++area) ProcessArea(area);
  EndOnBreak();
  runner.EndPass(0);
}

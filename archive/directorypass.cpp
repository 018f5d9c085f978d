// directorypass.cpp: the pass. For each area it lists the plain files, hands
// every file whose extension matches a packer to that packer's command,
// counts, indexes and logs what was done, and polls the keyboard for Esc
// between two files. The listing is read one name at a time, so a directory
// of any size costs no more memory than one search.
#include "archive/directorypass.h"

#include "archive/archivestate.h"
#include "archive/dryrun.h"
#include "archive/packercommands.h"
#include "archive/processedindex.h"
#include "archive/zipcomment.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/runproblems.h"
#include "config/texthelpers.h"
#include "log/logfile.h"
#include "run/endofrun.h"
#include "screen/mainscreen.h"
#include "screen/screenwriter.h"

int CurrentArea = 0;
DosSearch FoundFile;
bool AreaHeaderOpen = false;
uint8_t LastKey = 0;
TimeOfDay StartTime;
CountersRecord Counters;

namespace {

int CurrentPacker = 0;
std::string FoundExt;

constexpr int kSearchFound = 0;
constexpr int kSearchPathNotFound = 3;
constexpr uint16_t kPlainFiles = 0x20;

const char* const kInvalidDirectory = "UNGUELTiGES VERZEiCHNiS!";
const char* const kInvalidName = "UNGUELTiGER DATEiNAME!";
const char* const kRunEnding = "ABBRUCH... BiTTE WARTEN!";
const char* const kAreaLocked = "VERZEiCHNiS iN ARBEiT!";
const char* const kIndexRebuilt = "INDEX REBUiLT";
const char* const kFileInUse = "DATEi iN BENUTZUNG!";

// Whether the index of the current directory is open and must be rebuilt
// before the run ends.
bool gIndexOpen = false;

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
  WriteAt(17, 13, 7, 0, ShortenPath(DosShownName(CurrentAreaPath()), 50));
}

// The name's first 12 characters as code page 437 shows them.
void ShowName(const std::string& name) {
  WriteAt(18, 12, 7, 0, std::string(12, ' '));
  WriteAt(18, 12, 7, 0, DosShownName(name).substr(0, 12));
}

void LogAreaHeader() {
  if (AreaHeaderOpen) return;
  LogLine("\xDA " + DosShownName(CurrentAreaPath()) + "..");
  AreaHeaderOpen = true;
}

void CountSuccess() {
  if (CurrentPacker <= 3) {
    ++Counters.CountFor[CurrentPacker];
  } else {
    ++Counters.OtherCount;
  }
  ShowCount(static_cast<uint8_t>(CurrentPacker));
  const bool indexed = RunSettings.FastMode && AddToIndex(FoundFile.Name);
  if (indexed) {
    if (RunSettings.LogLevel > 1) {
      LogAreaHeader();
      LogLine("  CHANGED AND iNDEXED " + DosShownName(FoundFile.Name));
    }
  } else if (RunSettings.LogLevel > 1) {
    LogAreaHeader();
    LogLine("  CHANGED BANNER AT " + DosShownName(FoundFile.Name));
  }
}

// A problem of the run, in the line the log gets at levels 1 and 2: a quiet
// run prints it after its last screen, whether or not a log is kept, and a
// dry run prints it at once. Its names and paths are shown in code page 437.
void ReportProblem(const std::string& text) {
  const std::string line = DosShownName(text);
  NoteRunProblem(line);
  if (DryRun) DryRunProblem(line);
  if (RunSettings.LogLevel > 0) LogLine(line);
}

// An archive that another process has open for writing (an upload still
// arriving) is left for the next run: the status field for the usual pause,
// and the log at levels 1 and 2.
void ReportFileInUse(const std::string& archive) {
  ShowStatus(kFileInUse);
  Wait(500);
  ReportProblem(std::string("! ") + kFileInUse + " [" + archive + "]");
}

// A name that is handed to nothing: the status field for the usual pause,
// and the log at levels 1 and 2.
void ReportInvalidName(const std::string& archive) {
  ReportProblem(std::string(kInvalidName) + " [" + archive + "]");
  ShowStatus(kInvalidName);
  Wait(500);
}

// The packer's command through the interpreter, on the checked archive;
// true when it succeeded. A failure is logged with the command as expanded.
bool RunPacker(const PackerEntry& packer, const std::string& archive) {
  const ExpandedCommand command = ExpandPacker(packer);
  // Held against writers while the packer works: an upload still arriving
  // is not stamped, and one that begins meanwhile makes the stamp a failed one.
  if (DosHoldFile(CheckedArchive()) == kDosFileInUse) {
    ReportFileInUse(archive);
    return false;
  }
  RunCommand(command, CheckedArchive());
  if (DosReleaseFile(CheckedArchive()) == kDosFileInUse && !CommandFailed) {
    ReportFileInUse(archive);
    return false;
  }
  if (CommandFailed && CommandError == kDosFileInUse) {
    ReportFileInUse(archive);
    return false;
  }
  if (CommandFailed) {
    ReportProblem(CommandErrorLine("DOS ERROR", CommandError, command.Text));
    return false;
  }
  if (PackerStatus != 0) {
    // A packer that ran but failed has not stamped the archive: it is not
    // counted, indexed or logged as changed, so the next run tries it again.
    ReportProblem(CommandErrorLine("PACKER ERROR", PackerStatus, command.Text));
    return false;
  }
  return true;
}

// The program's own ZIP comment writer; true when the archive carries the
// banner now. `written` tells whether anything was written to get there.
bool StampInPlace(const std::string& archive, bool& written) {
  const ZipStampResult result = StampOpenZip(CheckedArchive());
  written = result.Outcome == ZipStamp::kStamped;
  if (result.Outcome == ZipStamp::kStamped || result.Outcome == ZipStamp::kAlreadyStamped) {
    return true;
  }
  if (result.Outcome == ZipStamp::kDosError && result.Code == kDosFileInUse) {
    ReportFileInUse(archive);
    return false;
  }
  const std::string what = ZipStampErrorName(result);
  ShowStatus(what + " (#" + LongToStr(result.Code) + ")");
  Wait(500);
  ReportProblem(CommandErrorLine(what, result.Code, ZipCommentCommandFor(archive)));
  return false;
}

// A break (Ctrl-C, a request to end) ends the run here, between two
// commands: what was stamped in the current directory stays recorded, and
// the run ends with 255, without the closing lines of the log.
void EndOnBreak() {
  if (!DosBreakPending()) return;
  ShowRunEnding();
  DosFindClose(FoundFile);
  if (gIndexOpen) RebuildIndex();
  DosExit(255);
}

// One packer on the found file.
void TryPacker() {
  const PackerEntry& packer = PackerTable.Packers[CurrentPacker];
  if (packer.Ext != FoundExt) return;
  if (IsIndexed(FoundFile.Name)) return;
  EndOnBreak();
  ShowName(FoundFile.Name);
  ShowStatus("CHANGiNG BANNER...");
  if (DryRun) {
    const std::string archive = CurrentAreaPath() + FoundFile.Name;
    if (packer.ZipComment) {
      DryRunZipComment(archive);
    } else if (OpenCheckedArchive(archive, false) != 0 || !CheckedArchiveMayGoToPacker(archive)) {
      // The run would hand this name to no packer.
      CloseCheckedArchive();
      ReportInvalidName(archive);
    } else {
      CloseCheckedArchive();
      DryRunCommand(ExpandPacker(packer));
    }
    return;
  }
  StampFoundArchive(CurrentPacker);
}

// A name that would name another file or a device here is not handed on.
// An archive that a packer would have taken is reported, once.
void ReportLeftOutName() {
  for (int p = 1; p <= PackerTable.PackerCount; ++p) {
    if (PackerTable.Packers[p].Ext != FoundExt) continue;
    ReportInvalidName(CurrentAreaPath() + FoundFile.Name);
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
    DosFindClose(FoundFile);
    // What was stamped in this directory stays recorded.
    if (gIndexOpen) RebuildIndex();
    FinishRun(0);
  }
  if (LastKey == 0) DosReadKey();
}

// An area that is left out: the status field for the usual pause, and the
// log at levels 1 and 2 with the area's path.
void ReportArea(const char* status, const std::string& logText) {
  ReportProblem(logText + " [" + CurrentAreaPath() + "]");
  ShowStatus(status);
  Wait(2000);
}

void ReportInvalidDirectory(const std::string& logText) {
  ReportArea(kInvalidDirectory, logText);
}

// The search, the index and the packers over one area, with its lock held.
void WorkArea() {
  int code = DosFindFirst(CurrentAreaPath() + "*.*", kPlainFiles, FoundFile);
  if (RunSettings.FastMode) {
    if (!PrepareIndex()) {
      EndOnBreak();  // the break came while the index was read
      DosFindClose(FoundFile);
      ReportInvalidDirectory(std::string("! ") + kInvalidDirectory);
      return;
    }
    gIndexOpen = true;
    if (const char* damaged = DamagedIndexFile()) {
      // Not whole records: the area is worked as if it had no index, and
      // the rebuild at its end writes a whole one.
      const std::string line =
          std::string(kIndexRebuilt) + " [" + CurrentAreaPath() + damaged + "]";
      ReportProblem(line);
      ShowStatus(line);
      Wait(2000);
    }
  }
  while (code == kSearchFound) {
    FoundExt = ExtensionOf(FoundFile.Name);
    ClearStatus();
    if (FoundFile.LeftOut) {
      ReportLeftOutName();
    } else {
      for (CurrentPacker = 1; CurrentPacker <= PackerTable.PackerCount; ++CurrentPacker)
        TryPacker();
    }
    PollKeyboard();
    code = DosFindNext(FoundFile);
  }
  if (code == kSearchPathNotFound) ReportInvalidDirectory(kInvalidDirectory);
  if (RunSettings.FastMode) {
    RebuildIndex();
    gIndexOpen = false;
  }
  if (AreaHeaderOpen) LogLine("\xC0--");
}

void ProcessArea() {
  EndOnBreak();
  AreaHeaderOpen = false;
  gIndexOpen = false;
  WriteAt(18, 12, 7, 0, "SEARCHiNG...");
  ShowDirectory();
  if (AreaList.Cut[CurrentArea]) {
    // A path that was cut names another directory: none of it is touched.
    ReportInvalidDirectory(kInvalidDirectory);
    return;
  }
  // Another run at work on the area keeps it; this one goes on with the
  // next area.
  if (DosLockArea(CurrentAreaPath()) == kDosAreaLocked) {
    ReportArea(kAreaLocked, std::string("! ") + kAreaLocked);
    return;
  }
  WorkArea();
  DosUnlockArea();
}

}  // namespace

ArchiveOutcome StampFoundArchive(int packer) {
  const PackerEntry& entry = PackerTable.Packers[packer];
  CurrentPacker = packer;
  const std::string archive = CurrentAreaPath() + FoundFile.Name;
  // The name is checked once, by opening it; what a packer or the in-place
  // writer gets is that file, with its owner's rights.
  if (const int refused = OpenCheckedArchive(archive, entry.ZipComment)) {
    if (refused == kDosFileInUse) {
      // Another process writes it (an open that denies writers says so).
      ReportFileInUse(archive);
    } else if (entry.ZipComment) {
      // The in-place writer says why, as for any file it cannot write.
      ShowStatus("DOS ERROR (#" + LongToStr(refused) + ")");
      Wait(500);
      ReportProblem(CommandErrorLine("DOS ERROR", refused, ZipCommentCommandFor(archive)));
    } else {
      ReportInvalidName(archive);
    }
    return ArchiveOutcome::kFailed;
  }
  if (!entry.ZipComment && !CheckedArchiveMayGoToPacker(archive)) {
    CloseCheckedArchive();
    ReportInvalidName(archive);
    return ArchiveOutcome::kFailed;
  }
  bool written = true;
  ArchiveOutcome outcome = ArchiveOutcome::kFailed;
  if (entry.ZipComment ? StampInPlace(archive, written) : RunPacker(entry, archive)) {
    if (written) RestoreArchiveState(archive, entry.ZipComment);
    CloseCheckedArchive();
    CountSuccess();
    outcome = written ? ArchiveOutcome::kStamped : ArchiveOutcome::kAlreadyStamped;
  }
  CloseCheckedArchive();
  CommandFailed = false;
  return outcome;
}

const std::string& CurrentAreaPath() {
  return AreaList.Areas[CurrentArea];
}

void ShowRunEnding() {
  ShowStatus(kRunEnding);
}

void ProcessAreas() {
  DrawMainScreen();
  DosGotoXY(32, 3);
  const DosTime now = DosGetTime();
  StartTime = {now.Hour, now.Minute, now.Second};
  if (RunSettings.LogLevel > 0) OpenLog();
  // From here on the pass decides where a break ends the run.
  DosDeferBreaks();
  const int areaCount = AreaList.AreaCount;
  for (CurrentArea = 1; CurrentArea <= areaCount; ++CurrentArea) ProcessArea();
  EndOnBreak();
  FinishRun(0);
}

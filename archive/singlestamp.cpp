// singlestamp.cpp: --stamp. Each named file is stamped as the pass stamps an
// archive it finds (the same per-archive step: its packer's command or the
// in-place writer, the archive's state kept, the counter, the index, the
// log), with the pass's rules around it: only a file the directory search
// would report, the area's lock (waited for, since a nightly run may hold
// it), and in fast mode the directory's index. Nothing but the file, its
// index and the area lock is looked at: a directory of any size costs one
// read of its index.
#include "archive/singlestamp.h"

#include "archive/passstate.h"
#include "archive/processedindex.h"
#include "archive/stamprunner.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/runerror.h"
#include "config/runproblems.h"
#include "config/texthelpers.h"
#include "log/logfile.h"
#include "platform/dosservices.h"

namespace {

constexpr int kLockWaitSeconds = 60;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;

const char* const kAreaLocked = "VERZEiCHNiS iN ARBEiT!";
const char* const kInvalidDirectory = "UNGUELTiGES VERZEiCHNiS!";

// One named file on its way.
struct NamedFileRecord {
  std::string Arg;      // as the command line names it
  std::string Dir;      // its directory, whole, with its closing separator
  std::string Name;     // its name in the directory
  bool InArea = false;  // the directory is an area of the file-area list
  bool IndexOpen = false;
};

NamedFileRecord gFile;
bool gQuiet = false;   // only the lines of the files that failed
bool gFailed = false;  // a file could not be stamped

bool IsAbsolute(const std::string& path) {
  if (!path.empty() && path[0] == DosPathSeparator()) return true;
  return path.size() > 2 && path[1] == ':' && path[2] == DosPathSeparator();
}

// A directory as one text: doubled separators and "." steps left out, so
// that "/srv//bbs/./files/" and "/srv/bbs/files/" are one area.
std::string PlainDir(const std::string& dir) {
  const char separator = DosPathSeparator();
  std::string plain;
  for (std::size_t at = 0; at < dir.size();) {
    std::size_t end = dir.find(separator, at);
    if (end == std::string::npos) end = dir.size();
    const std::string step = dir.substr(at, end - at);
    if (!(step.empty() && at > 0) && step != ".") plain += step + separator;
    at = end + 1;
  }
  return plain;
}

void SplitNamedFile(const std::string& arg) {
  gFile = NamedFileRecord();
  gFile.Arg = arg;
  std::string base;
  std::string ext;
  DosSplitPath(arg, gFile.Dir, base, ext);
  gFile.Name = base + ext;
  if (!IsAbsolute(gFile.Dir)) {
    std::string current = DosCurrentDirectory();
    if (current.empty() || current.back() != DosPathSeparator()) current += DosPathSeparator();
    gFile.Dir = current + gFile.Dir;
  }
  gFile.Dir = PlainDir(gFile.Dir);
  // In an area of the file-area list the file's directory is written as the
  // list writes it, so that the log's heading is the pass's.
  for (int area = 1; area <= AreaList.AreaCount; ++area) {
    if (AreaList.Cut[area]) continue;
    if (DosNameKey(PlainDir(AreaList.Areas[area])) == DosNameKey(gFile.Dir)) {
      gFile.InArea = true;
      gFile.Dir = AreaList.Areas[area];
      break;
    }
  }
}

std::string FullPath() {
  return gFile.Dir + gFile.Name;
}

// The line of the named file: its name as code page 437 shows it, as every
// printed line is, and the text.
void PrintResult(const std::string& text, bool failed) {
  if (failed) gFailed = true;
  if (failed || !gQuiet) DosPrintLine(DosShownName(gFile.Arg) + ": " + text);
}

void Fail(const std::string& text) {
  PrintResult(text, true);
}

// A problem that the pass logs (at levels 1 and 2) is logged the same way,
// its paths in code page 437 as the log's lines are.
void NoteLogged(const std::string& line) {
  const std::string shown = DosShownName(line);
  NoteRunProblem(shown);
  if (RunSettings.LogLevel > 0) LogLine(shown);
}

void FailLogged(const std::string& line, const std::string& text) {
  NoteLogged(line);
  Fail(text);
}

// The file as the directory search would report it: a regular file with one
// name, through a link only under the owner rule, not hidden. Otherwise the
// reason, and false.
bool CheckNamedFile() {
  const std::string path = FullPath();
  uint16_t attributes = 0;
  const bool exists = DosGetAttributes(path, attributes) == 0;
  if (gFile.Name.empty() || (exists && (attributes & kAttrDirectory) != 0)) {
    Fail("DOS ERROR (#5): a directory, not a file");
    return false;
  }
  if (gFile.Name[0] == '.') {
    Fail("DOS ERROR (#5): a hidden name, which the pass leaves alone");
    return false;
  }
  DosHandle file = -1;
  const int code = DosOpenFile(path, DosAccess::State, file);
  if (code == 0) {
    CheckIo(DosClose(file));
    return true;
  }
  uint16_t dirAttributes = 0;
  if (code == kFileNotFound && DosGetAttributes(gFile.Dir, dirAttributes) == 0) {
    Fail("DOS ERROR (#2): no such file");
  } else if (code == kFileNotFound || code == kPathNotFound) {
    Fail("DOS ERROR (#3): no such directory");
  } else {
    Fail("DOS ERROR (#" + LongToStr(code) +
         "): not a regular file with one name (a FIFO, a device, a file with a second name, "
         "or a link that is not followed)");
  }
  return false;
}

std::string ExtensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// A break ends the run between two files, or after the packer at work: the
// index of the directory at work is written first, so that what was
// stamped stays recorded.
void EndOnBreak() {
  if (!DosBreakPending()) return;
  if (gFile.IndexOpen) RebuildIndex();
  DosExit(255);
}

// In fast mode the stamped name goes into the directory's index when the
// directory has one, or gets one as an area of the file-area list. False
// when that index cannot be used: the file is then left alone, as the pass
// leaves such an area. An index file that is not whole records is said and
// logged as the pass does: the file is stamped as if the directory had no
// index, and the index is rebuilt whole.
bool OpenIndex() {
  if (!RunSettings.FastMode) return true;
  uint16_t attributes = 0;
  const bool hasIndex = DosGetAttributes(gFile.Dir + "FILES.PNX", attributes) == 0 ||
                        DosGetAttributes(gFile.Dir + "FILES.PNL", attributes) == 0;
  if (!hasIndex && !gFile.InArea) return true;
  if (!PrepareIndex(gFile.Dir, false)) {
    FailLogged(std::string("! ") + kInvalidDirectory + " [" + gFile.Dir + "]",
               std::string("! ") + kInvalidDirectory + " (its directory's index cannot be used)");
    return false;
  }
  gFile.IndexOpen = true;
  if (const std::string line = IndexRebuiltLine(); !line.empty()) {
    NoteLogged(line);
    DosPrintLine(DosShownName(gFile.Arg + ": " + line));
  }
  return true;
}

// Each packer of the file's extension in table order, as the pass hands it
// on; in fast mode the first that stamps it ends the round, as its name is
// indexed then.
void StampWithPackers() {
  bool stamped = false;
  bool written = false;
  for (int packer = 1; packer <= PackerTable.PackerCount; ++packer) {
    if (PackerTable.Packers[packer].Ext != ExtensionOf(gFile.Name)) continue;
    if (stamped && gFile.IndexOpen) break;
    EndOnBreak();
    ArchiveRecord archive = FoundArchive(gFile.Dir, gFile.Name);
    StampRunner().StampArchive(archive, packer);
    ArchiveOutcome outcome = archive.Outcome;
    // A stamp written in place is on the disk before it counts.
    if (StampRunner().FinishArea() > 0) outcome = ArchiveOutcome::kFailed;
    if (outcome == ArchiveOutcome::kFailed) continue;
    stamped = true;
    written = written || outcome == ArchiveOutcome::kStamped;
  }
  if (!stamped) {
    Fail(LastRunProblem);
  } else {
    PrintResult(written ? "stamped" : "already carried the banner", false);
  }
}

bool HasPacker() {
  for (int packer = 1; packer <= PackerTable.PackerCount; ++packer) {
    if (PackerTable.Packers[packer].Ext == ExtensionOf(gFile.Name)) return true;
  }
  return false;
}

// The file with its directory's lock held: its index, its packers, and the
// log's heading of the directory closed again.
void StampInLockedArea() {
  AreaHeaderOpen = false;
  if (!OpenIndex()) return;
  // Without an index to take the name, the file is stamped as outside fast
  // mode.
  const bool fastMode = RunSettings.FastMode;
  RunSettings.FastMode = fastMode && gFile.IndexOpen;
  StampWithPackers();
  RunSettings.FastMode = fastMode;
  EndOnBreak();
  if (gFile.IndexOpen) RebuildIndex();
  gFile.IndexOpen = false;
  if (AreaHeaderOpen) LogLine("\xC0--");
}

void StampNamedFile(const std::string& arg) {
  EndOnBreak();
  SplitNamedFile(arg);
  if (!CheckNamedFile()) return;
  if (!HasPacker()) {
    PrintResult("no packer for its extension", false);
    return;
  }
  if (RunSettings.UseAreaList && !gFile.InArea) {
    Fail("not in an area of the file-area list");
    return;
  }
  if (DosLockAreaWaiting(gFile.Dir, kLockWaitSeconds) == kDosAreaLocked) {
    EndOnBreak();
    FailLogged(std::string("! ") + kAreaLocked + " [" + gFile.Dir + "]",
               std::string(kAreaLocked) + " (another run held its directory for " +
                   LongToStr(kLockWaitSeconds) + " seconds)");
    return;
  }
  StampInLockedArea();
  DosUnlockArea();
}

// The log's footer, as a pass ends it.
void CloseLog() {
  if (RunSettings.LogLevel == 0) return;
  if (RunSettings.LogLevel == 2) {
    const DosTime now = DosGetTime();
    LogLine(LogBarLine(
        now.Hour, now.Minute, now.Second,
        " - on for " + ElapsedClockText(StartTime.Hour, StartTime.Minute, StartTime.Second,
                                        now.Hour, now.Minute, now.Second)));
    LogLine("");
  }
  CheckIo(DosClose(LogFile));
}

}  // namespace

void StampFiles(const std::vector<std::string>& paths, bool quiet) {
  gQuiet = quiet;
  gFailed = false;
  const DosTime now = DosGetTime();
  StartTime = {now.Hour, now.Minute, now.Second};
  if (RunSettings.LogLevel > 0) {
    OpenLog();
    // No screen shows it: the line goes to standard error, and the files are
    // stamped all the same.
    if (RunSettings.LogLevel == 0) DosPrintLine("pennonix: " + LastRunProblem, true);
  }
  // From here on the run decides where a break ends it.
  DosDeferBreaks();
  for (const std::string& path : paths) StampNamedFile(path);
  EndOnBreak();
  CloseLog();
  DosExit(gFailed ? 2 : 0);
}

// configcheck.cpp: the findings of the configuration readers and the report
// of --check. Every finding is taken from what the readers did with a line
// (the keyword they matched or not, the extension they stored, the value
// they kept), so the report says what a run understands, not what a second
// reader would guess.
#include "config/configcheck.h"

#include <algorithm>
#include <string>

#include "archive/processedindex.h"
#include "archive/zipcomment.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "run/commandline.h"
#include "run/startup.h"

// Gathers remarks on the configuration in one shared record, ConfigNotes, and turns them into a
// printed report and an exit code. While a file is being read, the Note functions take each line's
// raw or parsed form and append a finding under the current file and line; they also keep the line
// numbers of some settings for later. RunCheck then loads the configuration and calls the Report
// functions, which print the settings, try the banner, log and directories, and append findings of
// their own. ReportAreaList has to come before ReportAreas, which walks the list it fills, and
// PrintFindings has to come last, since it sorts and prints what all the others collected.
ConfigNotesRecord ConfigNotes;

namespace {

// The one search result that ReportAreas takes as a missing directory. Any other code, such as one
// for a directory without files, still counts as searchable.
constexpr int kSearchPathNotFound = 3;
constexpr uint16_t kPlainFiles = 0x20;

void AddFinding(const std::string& file, int line, const std::string& text) {
  ConfigNotes.Findings.push_back({file, line, text});
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

// Whether this host reads a DOS path as the DOS design does.
bool BackslashSeparates() {
  return DosPathSeparator() == '\\';
}
bool NulIsTheNullDevice() {
  // The conversion to std::string makes this compare the characters; two plain C strings would be
  // compared by address.
  return std::string(DosNullDevice()) == "NUL";
}

// The dot counts as part of a word so that NUL.TXT is taken for a file name and not for the
// device. The cast is needed because char may be signed, and then no byte would ever reach 0x80;
// such bytes count as letters.
bool IsWordCharacter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' ||
         b == '.' || b >= 0x80;
}

// "NUL" standing as a word of its own, in any letter case.
bool HoldsNulWord(const std::string& text) {
  const std::string upper = Upcase(text);
  // Goes on one character after a hit that was part of a longer word, so a later free-standing one
  // is still found: in "ANNUL >NUL" the first hit has an N before it, the second has ">" before it
  // and the end of the text after it.
  for (std::size_t at = upper.find("NUL"); at != std::string::npos;
       at = upper.find("NUL", at + 1)) {
    const bool before = at > 0 && IsWordCharacter(upper[at - 1]);
    const bool after = at + 3 < upper.size() && IsWordCharacter(upper[at + 3]);
    if (!before && !after) return true;
  }
  return false;
}

// A drive letter, a colon and a backslash: "C:\".
bool HoldsDrivePath(const std::string& text) {
  // Written as i + 2 < size because size is unsigned: size - 2 would wrap round for a text shorter
  // than two characters.
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter && text[i + 1] == ':' && text[i + 2] == '\\') return true;
  }
  return false;
}

void NoteDosPath(const std::string& value) {
  if (!BackslashSeparates() && value.find('\\') != std::string::npos) {
    NoteFinding("a backslash in the path " + Quoted(value) + " is no separator here: write " +
                std::string(1, DosPathSeparator()));
  }
  // Compares the whole value, unlike HoldsNulWord: a path is a single name, while a command may
  // hold NUL anywhere among its words.
  if (!NulIsTheNullDevice() && Upcase(value) == "NUL") {
    NoteFinding("NUL names a file called NUL here; the null device is " +
                std::string(DosNullDevice()));
  }
}

// ---- The report --------------------------------------------------------------

void Print(const std::string& text) {
  DosPrintLine(text);
}

std::string LogDescription() {
  if (RunSettings.LogPath.empty()) return "none";
  static const char* const kLevels[] = {"0, nothing is logged", "1, errors", "2, everything"};
  // LogLevel indexes the table directly, so it has to be 0, 1 or 2 by now. Level 1 with a path
  // X.LOG and no overwriting gives "X.LOG, level 1, errors, appended to".
  std::string text = RunSettings.LogPath + ", level " + kLevels[RunSettings.LogLevel];
  if (RunSettings.LogLevel > 0) {
    text += RunSettings.LogOverwrite ? ", written anew each run" : ", appended to";
  }
  return text;
}

void ReportBanner() {
  if (RunSettings.BannerPath.empty()) {
    Print("Banner: none (" + std::string(DosNullDevice()) + " goes to the packers)");
    // An archive's own comment (the author's, often) would be lost for nothing.
    if (ZipCommentConfigured()) {
      AddFinding(ConfigPath, 0,
                 "no BANNERFILE line: =ZIPCOMMENT would replace the comment of every ZIP "
                 "archive by an empty one");
    }
    return;
  }
  Print("Banner: " + RunSettings.BannerPath);
  if (!CheckBanner()) {
    AddFinding(ConfigPath, ConfigNotes.BannerLine,
               "the banner file cannot be opened: a run stops (\"DER ANGEGEBENE BANNER KONNTE "
               "NiCHT GEOEFFNET WERDEN.\")");
    return;
  }
  ZipBannerFault fault = ZipBannerFault::kNone;
  // The order of the tests matters: the banner is loaded only when a packer line uses the built-in
  // command, and the fault means something only after a successful load. Loading also fills the
  // global ZipBanner.
  if (ZipCommentConfigured() && LoadZipBanner(fault) && fault != ZipBannerFault::kNone) {
    AddFinding(ConfigPath, ConfigNotes.BannerLine,
               "the banner cannot be a ZIP comment for =ZIPCOMMENT: a run stops (\"" +
                   ZipBannerStopMessage(fault) + "\")");
  }
}

void ReportLog() {
  Print("Log: " + LogDescription());
  // With logging off the path is not tried at all. A cut path is reported without the create test,
  // because it names another file than the one written in the configuration.
  if (RunSettings.LogLevel > 0 && (RunSettings.LogPathCut || !DosCanCreate(RunSettings.LogPath))) {
    AddFinding(ConfigPath, ConfigNotes.LogLine,
               "the log file cannot be written: a run shows \"CANNOT CREATE LOGFiLE!!!\" and "
               "logs nothing");
  }
}

void ReportAreaList() {
  if (!RunSettings.UseAreaList) {
    Print("File-area list: none; the area is the current directory");
    // Fills AreaList with one entry, so that ReportAreas can walk it the same way with or without
    // a list file.
    SetDefaultArea();
    return;
  }
  Print("File-area list: " + RunSettings.AreaListPath);
  if (!ReadAreaList()) {
    AddFinding(ConfigPath, ConfigNotes.AreaListLine,
               "the file-area list cannot be opened: a run stops (\"DiE ANGEGEBEN "
               "FiLEAREA.CTL-DATEi KONNTE NiCHT GEOEFFNET WERDEN.\")");
  } else if (AreaList.AreaCount == kMaxAreas) {
    // This index exists because ReadAreaList stops right after the 500th area, and NoteArea sized
    // AreaLines for that area on the way.
    AddFinding(RunSettings.AreaListPath, ConfigNotes.AreaLines[kMaxAreas],
               "the 500th DOWNLOAD line: a run works on the first 500 areas only and "
               "ignores the lines after this one");
  }
}

void ReportPackers() {
  Print("Packers: " + LongToStr(PackerTable.PackerCount));
  for (int i = 1; i <= PackerTable.PackerCount; ++i) {
    const PackerEntry& packer = PackerTable.Packers[i];
    Print("  " + LongToStr(i) + ". " + Quoted(packer.Ext) + " " + packer.Command +
          (packer.ZipComment
               ? " (built in: the banner becomes the ZIP comment in place, no process is started)"
               : ""));
  }
  if (PackerTable.PackerCount == 0) {
    AddFinding(ConfigPath, 0,
               "no ARC line: a run stops (\"ES WURDEN KEiNE PACKER iN DER CONFiG-DATEi "
               "ANGEGEBEN.\")");
  }
}

// Where an area was named: its DOWNLOAD line, or the run as a whole for the
// current directory.
void AddAreaFinding(int area, const std::string& text) {
  if (RunSettings.UseAreaList) {
    AddFinding(RunSettings.AreaListPath, ConfigNotes.AreaLines[static_cast<std::size_t>(area)],
               text);
  } else {
    AddFinding("", 0, "the current directory " + text);
  }
}

void ReportAreas() {
  Print("Areas: " + LongToStr(AreaList.AreaCount));
  for (int i = 1; i <= AreaList.AreaCount; ++i) {
    const std::string& dir = AreaList.Areas[i];
    if (AreaList.Cut[i]) {
      Print("  " + dir + ": cut, not used");
      AddAreaFinding(i,
                     "does not fit 255 characters with its separator: a run shows "
                     "\"UNGUELTiGES VERZEiCHNiS!\" and leaves the area out");
      // A cut path names some other directory, so searching it or trying its index would report on
      // the wrong place.
      continue;
    }
    DosSearch search;
    const int code = DosFindFirst(dir + "*.*", kPlainFiles, search);
    // Only a search that found something is closed here; the code alone is kept for the test
    // below.
    if (code == 0) DosFindClose(search);
    const bool searchable = code != kSearchPathNotFound;
    std::string text = "  " + dir + ": " + (searchable ? "can" : "cannot") + " be searched";
    // Stays null outside fast mode, where no index is asked for, so the first branch below cannot
    // be taken then.
    const char* unusable = RunSettings.FastMode ? UnusableIndexFile(dir) : nullptr;
    if (RunSettings.FastMode) {
      text += unusable == nullptr ? ", its index can be written" : ", its index cannot be written";
    }
    Print(text);
    // At most one finding for each area: an index that cannot be written hides the failed search,
    // since it already makes a run leave the area out.
    if (unusable != nullptr) {
      AddAreaFinding(i, std::string("cannot take its index ") + unusable +
                            ": a run shows \"UNGUELTiGES VERZEiCHNiS!\" and leaves the area out");
    } else if (!searchable) {
      AddAreaFinding(i,
                     "cannot be searched: a run shows \"UNGUELTiGES VERZEiCHNiS!\" and "
                     "goes on");
    }
  }
}

// The configuration's findings first, then the list's, then the run's, each
// in the order of the lines.
void PrintFindings() {
  auto rank = [](const ConfigFinding& finding) {
    if (finding.File == ConfigPath) return 0;
    if (RunSettings.UseAreaList && finding.File == RunSettings.AreaListPath) return 1;
    return 2;
  };
  std::stable_sort(ConfigNotes.Findings.begin(), ConfigNotes.Findings.end(),
                   [&](const ConfigFinding& a, const ConfigFinding& b) {
                     if (rank(a) != rank(b)) return rank(a) < rank(b);
                     return a.Line < b.Line;
                   });
  Print("Findings: " + LongToStr(static_cast<int32_t>(ConfigNotes.Findings.size())));
  for (const ConfigFinding& finding : ConfigNotes.Findings) {
    std::string place = finding.File;
    if (finding.Line > 0) place += ":" + LongToStr(finding.Line);
    Print("  " + (place.empty() ? std::string() : place + ": ") + finding.Text);
  }
}

}  // namespace

// Has to be called before the first line of a file is handled, because NoteFinding takes its place
// from these two fields; otherwise findings would be put down to the file read before.
void NoteFileStart(const std::string& path) {
  ConfigNotes.File = path;
  ConfigNotes.Line = 0;
}

void NoteFinding(const std::string& text) {
  AddFinding(ConfigNotes.File, ConfigNotes.Line, text);
}

// Needs the raw line: once the tabs have been dropped there is nothing left to find.
void NoteTabs(const std::string& line) {
  if (line.find('\t') == std::string::npos) return;
  NoteFinding("a tab: tabs are dropped, so the words around it run together (write blanks)");
}

void NoteUnknownLine(const std::string& cleanedLine) {
  if (cleanedLine.empty() || cleanedLine[0] == ';' || cleanedLine[0] == '%') return;
  // Without a blank, find gives npos and substr takes the whole line as the keyword.
  NoteFinding("unknown keyword " + Quoted(cleanedLine.substr(0, cleanedLine.find(' '))) +
              ": the line is ignored");
}

void NotePathValue(int& settingLine, const std::string& value) {
  settingLine = ConfigNotes.Line;
  if (LineCut) {
    NoteFinding(
        "the line is longer than 255 characters: the path is cut there, and a run "
        "does not use it");
  }
  if (!value.empty() && value.back() == ' ') {
    NoteFinding("the path " + Quoted(value) + " ends in a blank, which is part of it");
  }
  NoteDosPath(value);
}

void NotePacker(const std::string& cleanedLine, const PackerEntry& entry) {
  // What the sysop wrote as the extension: the first word after "ARC".
  std::string written = cleanedLine.size() > 3 ? cleanedLine.substr(3) : std::string();
  CleanLine(written);
  written = written.substr(0, written.find(' '));
  // Tested before the plain mismatch, which a long extension would also meet: "ZIPX" stored as
  // "ZIP" is a matter of length, and advice about blanks would mislead.
  if (written.size() > kExtCapacity && entry.Ext == written.substr(0, kExtCapacity)) {
    NoteFinding("the extension " + Quoted(written) + " is longer than three characters: read as " +
                Quoted(entry.Ext));
  } else if (entry.Ext != written) {
    NoteFinding("the extension is read as " + Quoted(entry.Ext) + ", not " + Quoted(written) +
                ": write three blanks between ARC and the extension");
  }
  if (entry.CommandCut) {
    NoteFinding(
        "the line is longer than 255 characters: the command is cut there, and a run "
        "starts it for no archive (\"DOS ERROR (#206)\")");
  }
  if (entry.Command.empty()) {
    NoteFinding("no command: every matching archive would count as done without a packer");
  }
  // The entry is marked as built in only when the word stands alone, so the same first word
  // without the mark means that something follows it.
  if (!entry.ZipComment && FirstWord(entry.Command) == kZipCommentCommand) {
    NoteFinding(
        "=ZIPCOMMENT with more after it is a command for the interpreter, which has no "
        "such program: write the word alone");
  }
  if (!NulIsTheNullDevice() && HoldsNulWord(entry.Command)) {
    NoteFinding("NUL in the command names a file called NUL here; the null device is " +
                std::string(DosNullDevice()));
  }
  if (!BackslashSeparates() && HoldsDrivePath(entry.Command)) {
    NoteFinding("a DOS path (a drive and a backslash) in the command: no such path here");
  }
}

void NoteLogLevel(const std::string& word, int number) {
  // A zero result is ambiguous: "0", "00" and "$0" really mean zero and pass, while a word with
  // any other character, such as "X", was not understood. An empty word passes too.
  if (number == 0 && word.find_first_not_of("+-$0") != std::string::npos) {
    NoteFinding("the log level " + Quoted(word) + " is no number: read as 0, nothing is logged");
  }
}

// Belongs at the end of the configuration, when the order of its lines no longer matters, and
// before another file starts, because it uses ConfigNotes.File. A LOGFILE line without a path
// takes precedence, and an explicit level 0 needs no path and gives no finding.
void NoteConfigEnd() {
  if (!RunSettings.LogPath.empty()) return;
  if (ConfigNotes.LogLine > 0) {
    AddFinding(ConfigNotes.File, ConfigNotes.LogLine, "LOGFILE without a path: nothing is logged");
  } else if (ConfigNotes.LogLevelLine > 0 && RunSettings.LogLevel > 0) {
    AddFinding(ConfigNotes.File, ConfigNotes.LogLevelLine,
               "LOGLEVEL without a LOGFILE line: nothing is logged");
  }
}

void NoteAreaTabs(const std::string& line) {
  if (line.find('\t') == std::string::npos) return;
  // Works on a copy with blanks for tabs to learn what was meant. "DOWNLOAD", a tab and a path run
  // together into one word once the tab is dropped, and AddArea then ignores the line; the copy
  // still begins with DOWNLOAD. Tabs in other lines are passed over, since those lines do not
  // count here.
  std::string blanks = line;
  std::replace(blanks.begin(), blanks.end(), '\t', ' ');
  CleanLine(blanks);
  if (FirstWord(blanks) != "DOWNLOAD") return;
  NoteFinding("a tab: tabs are dropped, so the words around it run together (write blanks)");
}

void NoteArea(int area, const std::string& path) {
  // Areas are numbered from 1, so area 3 needs four elements and element 0 stays unused. Calls
  // have to come in rising order: a smaller number would shrink the vector and lose the later
  // lines.
  ConfigNotes.AreaLines.resize(static_cast<std::size_t>(area) + 1);
  ConfigNotes.AreaLines[static_cast<std::size_t>(area)] = ConfigNotes.Line;
  // NotePathValue wants somewhere to store the line, but AreaLines already has it.
  int ignored = 0;
  NotePathValue(ignored, path);
}

void RunCheck() {
  if (!LoadConfig()) {
    Print("Configuration file: " + ConfigPath);
    Print("Findings: 1");
    Print("  " + ConfigPath +
          ": cannot be opened: a run stops (\"Config-Datei nicht vorhanden.\")");
    // Everything below relies on a loaded configuration, so this path has to end the program here;
    // its single finding is printed by hand.
    DosExit(1);
  }
  Print("Configuration file: " + ConfigPath);
  ReportBanner();
  ReportLog();
  Print(std::string("Fast mode: ") + (RunSettings.FastMode ? "on" : "off"));
  Print(std::string("Dates: ") + (RunSettings.KeepDate
                                      ? "kept (KEEPDATE): archives get back their times after a "
                                        "packer that succeeded"
                                      : "as the packers leave them"));
  ReportAreaList();
  ReportPackers();
  ReportAreas();
  PrintFindings();
  // Read only after every report has run, since each may add findings. A single finding of any
  // kind makes the exit code 1.
  const bool clean = ConfigNotes.Findings.empty();
  Print(clean ? "A run would work as written." : "A run would not work as written.");
  DosExit(clean ? 0 : 1);
}

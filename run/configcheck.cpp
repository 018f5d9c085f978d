// configcheck.cpp: the report of --check. It reads the configuration and
// the file-area list through the run's own readers, takes their findings,
// and adds what it finds when it tries the files and areas they name.
#include "run/configcheck.h"

#include <algorithm>
#include <string>
#include <vector>

#include "archive/packercommands.h"
#include "archive/processedindex.h"
#include "archive/zipcomment.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/confignotes.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "run/commandline.h"

namespace {

// RunCheck points the readers' sink at one shared list of findings and loads the configuration;
// each report step then prints its section and adds what it finds to that list. The area list has
// to be dealt with before the areas are reported, because that step fills the table they loop
// over. PrintFindings comes last, sorting the list and printing it, and whether the list is empty
// decides the closing line and the exit code.
constexpr int kSearchPathNotFound = 3;

// The findings of the readers and of the report, in the order they came.
std::vector<ConfigFinding> gFindings;

void KeepFinding(const ConfigFinding& finding) {
  gFindings.push_back(finding);
}

// ---- The report --------------------------------------------------------------

void Print(const std::string& text) {
  DosPrintLine(text);
}

std::string LogDescription() {
  if (RunSettings.LogPath.empty()) return "none";
  static const char* const kLevels[] = {"0, nothing is logged", "1, errors", "2, everything"};
  // LogLevel indexes the table directly, so it must lie between 0 and 2. Level 2 without
  // overwriting gives "PATH, level 2, everything, appended to".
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
  // Reached only when the banner could be opened, so a wrong path is not reported a second time as
  // a ZIP comment fault.
  if (ZipCommentConfigured() && LoadZipBanner(fault) && fault != ZipBannerFault::kNone) {
    AddFinding(ConfigPath, ConfigNotes.BannerLine,
               "the banner cannot be a ZIP comment for =ZIPCOMMENT: a run stops (\"" +
                   ZipBannerStopMessage(fault) + "\")");
  }
}

void ReportLog() {
  Print("Log: " + LogDescription());
  // At level 0 the path is not tried, because a run would write nothing to it.
  if (RunSettings.LogLevel > 0 && (RunSettings.LogPathCut || !DosCanCreate(RunSettings.LogPath))) {
    AddFinding(ConfigPath, ConfigNotes.LogLine,
               "the log file cannot be written: a run shows \"CANNOT CREATE LOGFiLE!!!\" and "
               "logs nothing");
  }
}

void ReportAreaList() {
  if (!RunSettings.UseAreaList) {
    Print("File-area list: none; the area is the current directory");
    // Without a list, this call is what sets up AreaList for ReportAreas.
    SetDefaultArea();
    return;
  }
  Print("File-area list: " + RunSettings.AreaListPath);
  if (!ReadAreaList()) {
    AddFinding(ConfigPath, ConfigNotes.AreaListLine,
               "the file-area list cannot be opened: a run stops (\"DiE ANGEGEBEN "
               "FiLEAREA.CTL-DATEi KONNTE NiCHT GEOEFFNET WERDEN.\")");
  } else if (AreaList.AreaCount == kMaxAreas) {
    // Reaching the limit is enough: exactly 500 areas give this finding, 499 give none. Areas
    // count from 1, so kMaxAreas is the index of the last one.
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
    // A built-in ZIP comment packer starts no process, so no interpreter could misread a name in
    // its command.
    if (!packer.ZipComment && !packer.CommandCut && MacroInARefusedPlace(packer.Command)) {
      AddFinding(ConfigPath, ConfigNotes.PackerLines[static_cast<std::size_t>(i)],
                 "a macro stands where no name is safe (read again by a second interpreter or "
                 "as arithmetic, after an escape, in a comment or an open quote): a run hands no "
                 "archive to this packer (\"DOS ERROR (#123)\")");
    }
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

// Needs the AreaList that ReportAreaList left. Each area gets one finding at most: cut, then
// index, then search.
void ReportAreas() {
  Print("Areas: " + LongToStr(AreaList.AreaCount));
  for (int i = 1; i <= AreaList.AreaCount; ++i) {
    const std::string& dir = AreaList.Areas[i];
    if (AreaList.Cut[i]) {
      Print("  " + dir + ": cut, not used");
      AddAreaFinding(i,
                     "does not fit 255 characters with its separator: a run shows "
                     "\"UNGUELTiGES VERZEiCHNiS!\" and leaves the area out");
      continue;
    }
    DosSearch search;
    const int code = DosFindFirst(dir, search);
    // A search is open only after code 0 and must be closed then; the other codes leave nothing to
    // close.
    if (code == 0) DosFindClose(search);
    // Only code 3 makes an area unsearchable. A directory where the search merely matches nothing
    // gives another code and still counts as searchable.
    const bool searchable = code != kSearchPathNotFound;
    std::string text = "  " + dir + ": " + (searchable ? "can" : "cannot") + " be searched";
    const char* unusable = RunSettings.FastMode ? UnusableIndexFile(dir) : nullptr;
    if (RunSettings.FastMode) {
      text += unusable == nullptr ? ", its index can be written" : ", its index cannot be written";
    }
    Print(text);
    // The index comes first because its fault leaves the area out altogether, while a failed
    // search only lets the run go on to the next.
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
  std::stable_sort(gFindings.begin(), gFindings.end(),
                   [&](const ConfigFinding& a, const ConfigFinding& b) {
                     if (rank(a) != rank(b)) return rank(a) < rank(b);
                     return a.Line < b.Line;
                   });
  Print("Findings: " + LongToStr(static_cast<int32_t>(gFindings.size())));
  for (const ConfigFinding& finding : gFindings) {
    std::string place = finding.File;
    if (finding.Line > 0) place += ":" + LongToStr(finding.Line);
    Print("  " + (place.empty() ? std::string() : place + ": ") + finding.Text);
  }
}

}  // namespace

void RunCheck() {
  gFindings.clear();
  // Must be set before LoadConfig, or what the reader finds would not reach gFindings.
  ConfigNotes.Sink = KeepFinding;
  // Without the file there are no settings to report on, so the single finding is printed directly
  // and the check ends here.
  if (!LoadConfig(ConfigFileOfRun())) {
    Print("Configuration file: " + ConfigPath);
    Print("Findings: 1");
    Print("  " + ConfigPath +
          ": cannot be opened: a run stops (\"Config-Datei nicht vorhanden.\")");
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
  // Any finding counts, even one that a run would survive: a log that cannot be written also ends
  // the check with exit code 1.
  const bool clean = gFindings.empty();
  Print(clean ? "A run would work as written." : "A run would not work as written.");
  DosExit(clean ? 0 : 1);
}

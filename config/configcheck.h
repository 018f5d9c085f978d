// configcheck.h: what the readers of the configuration file and the
// file-area list notice while they read (the lines that a run ignores or
// misreads, with file and line number), and the report of --check, built on
// what the readers understood.
#pragma once

#include <string>
#include <vector>

#include "config/configfile.h"

struct ConfigFinding {
  std::string File;
  int Line = 0;  // 0: the file, or the run, as a whole
  std::string Text;
};

struct ConfigNotesRecord {
  std::vector<ConfigFinding> Findings;
  std::string File;  // the file being read
  int Line = 0;      // the number of the line read last
  // Where the settings in use were set (0: nowhere).
  int BannerLine = 0;
  int AreaListLine = 0;
  int LogLine = 0;
  int LogLevelLine = 0;
  std::vector<int> AreaLines;  // the line of each area, numbered from 1
};

extern ConfigNotesRecord ConfigNotes;

// ---- Called by the readers -----------------------------------------------

void NoteFileStart(const std::string& path);  // opened; the lines count from 1
void NoteFinding(const std::string& text);    // at the current file and line
void NoteTabs(const std::string& line);       // a configuration line that is no comment
void NoteUnknownLine(const std::string& cleanedLine);
// The value of a path keyword; `settingLine` keeps where it was set.
void NotePathValue(int& settingLine, const std::string& value);
void NotePacker(const std::string& cleanedLine, const PackerEntry& entry);
void NoteLogLevel(const std::string& word, int number);
void NoteConfigEnd();  // the configuration file is read, before its end rule
void NoteAreaTabs(const std::string& line);
void NoteArea(int area, const std::string& path);

// ---- --check -------------------------------------------------------------

// Reads the configuration and the file-area list as a run would, prints what
// they say and every finding, writes nothing and starts nothing. Ends with
// exit code 0 when a run would work as written, 1 otherwise.
[[noreturn]] void RunCheck();

// confignotes.h: what the readers of the configuration file and the
// file-area list notice while they read: where each setting in use was set,
// and the findings (the lines that a run ignores or misreads, with file and
// line number). The findings go to the sink that whoever asked for them
// sets (--check); without a sink a run drops them.
#pragma once

#include <string>
#include <vector>

struct ConfigFinding {
  std::string File;
  int Line = 0;  // 0: the file, or the run, as a whole
  std::string Text;
};

using ConfigFindingSink = void (*)(const ConfigFinding& finding);

struct ConfigNotesRecord {
  ConfigFindingSink Sink = nullptr;  // where the findings go; nullptr drops them
  std::string File;                  // the file being read
  int Line = 0;                      // the number of the line read last
  // Where the settings in use were set (0: nowhere).
  int BannerLine = 0;
  int AreaListLine = 0;
  int LogLine = 0;
  int LogLevelLine = 0;
  std::vector<int> AreaLines;    // the line of each area, numbered from 1
  std::vector<int> PackerLines;  // the ARC line of each packer, numbered from 1
};

extern ConfigNotesRecord ConfigNotes;

// The text in double quotes, as the findings quote what was written.
std::string Quoted(const std::string& text);

// Hands a finding to the sink.
void AddFinding(const std::string& file, int line, const std::string& text);

void NoteFileStart(const std::string& path);  // opened; the lines count from 1
void NoteFinding(const std::string& text);    // at the current file and line
void NoteTabs(const std::string& line);       // a configuration line that is no comment
void NoteUnknownLine(const std::string& cleanedLine);
// The value of a path keyword, `cut` when its line did not fit;
// `settingLine` keeps where it was set.
void NotePathValue(int& settingLine, const std::string& value, bool cut);
void NoteAreaTabs(const std::string& line);
void NoteArea(int area, const std::string& path, bool cut);

// Whether this host reads a DOS path as the DOS design does.
bool BackslashSeparates();
bool NulIsTheNullDevice();

// configfile.h: the settings of a run and the packer table, filled from the
// configuration file "PENNONIX.CTL" by ReadConfig.
#pragma once

#include <cstdint>
#include <string>

struct RunSettingsRecord {
  std::string BannerPath;
  bool FastMode = false;
  bool UseAreaList = false;
  std::string AreaListPath;
  std::string LogPath;
  uint8_t LogLevel = 0;  // 0 none, 1 errors, 2 everything
  bool LogOverwrite = false;
};

constexpr int kMaxPackers = 10;

struct PackerEntry {
  std::string Ext;      // as written, at most three characters
  std::string Command;  // the command template with its macros
};

struct PackerTableRecord {
  int PackerCount = 0;
  PackerEntry Packers[kMaxPackers + 1];  // numbered from 1
};

extern RunSettingsRecord RunSettings;
extern PackerTableRecord PackerTable;
extern std::string LineBuffer;
// The directory of the program itself, with its closing separator: where
// the configuration file is when no argument names it.
extern std::string ProgramDir;

// A path as the host stores it: upper-cased where names ignore letter case.
std::string HostPathCase(const std::string& path);

// Reads one line of an open text file into LineBuffer; false at the end.
// Read failures end the run.
bool ReadTextLine(int handle);

// Reads the configuration file, or ends the program with exit code 1 when it
// cannot be opened.
void ReadConfig();

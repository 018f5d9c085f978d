// configfile.h: the settings of a run and the packer table, filled from the
// configuration file "PENNONIX.CTL" by LoadConfig.
#pragma once

#include <cstdint>
#include <string>

// A path that was cut (its line did not fit) names another file: it is kept
// for the messages, and marked so that it is never opened.
struct RunSettingsRecord {
  std::string BannerPath;
  bool BannerPathCut = false;
  bool FastMode = false;
  bool UseAreaList = false;
  std::string AreaListPath;
  bool AreaListPathCut = false;
  std::string LogPath;
  bool LogPathCut = false;
  uint8_t LogLevel = 0;  // 0 none, 1 errors, 2 everything
  bool LogOverwrite = false;
  bool KeepDate = false;  // archives get back their times after a packer
};

constexpr int kMaxPackers = 10;
constexpr std::size_t kExtCapacity = 3;  // characters of an extension

struct PackerEntry {
  std::string Ext;          // as written, at most three characters
  std::string Command;      // the command template with its macros
  bool CommandCut = false;  // its line did not fit: the command is never run
  bool ZipComment = false;  // the command is "=ZIPCOMMENT": the program stamps itself
};

struct PackerTableRecord {
  int PackerCount = 0;
  PackerEntry Packers[kMaxPackers + 1];  // numbered from 1
};

extern RunSettingsRecord RunSettings;
extern PackerTableRecord PackerTable;
extern std::string LineBuffer;
// The line in LineBuffer was longer than a line holds and was cut.
extern bool LineCut;
// The configuration file that was read (or could not be opened).
extern std::string ConfigPath;
// The directory of the program itself, with its closing separator: where
// the configuration file is when no argument names it.
extern std::string ProgramDir;

// The command of the packer that the program itself is, in any letter case.
extern const char* const kZipCommentCommand;

// Whether any packer is the program's own ZIP comment writer.
bool ZipCommentConfigured();

// A path as the host stores it: upper-cased where names ignore letter case.
std::string HostPathCase(const std::string& path);

// Reads one line of an open text file into LineBuffer; false at the end.
// Read failures end the run.
bool ReadTextLine(int handle);

// The configuration file of the installed program, read when no CONFIG is
// given and there is no PENNONIX.CTL beside the program; "" for none.
std::string SystemConfigPath();

// The configuration file that a run without CONFIG reads.
std::string DefaultConfigPath();

// Reads the configuration file at `path` into the settings, and remembers
// the path in ConfigPath; false when it cannot be opened.
bool LoadConfig(const std::string& path);

// Opens the banner file for reading and closes it again: whether it can be opened.
bool CheckBanner();

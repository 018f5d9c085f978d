// configfile.cpp: the configuration reader. Lines starting with ";" or "%"
// are comments; other lines count when their first word is a keyword.
#include "config/configfile.h"

#include "config/configcheck.h"
#include "config/runerror.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "run/commandline.h"

RunSettingsRecord RunSettings;
PackerTableRecord PackerTable;
std::string LineBuffer;
bool LineCut = false;
std::string ConfigPath;
std::string ProgramDir;

namespace {

enum class Keyword { kBannerFile, kFaster, kFileAreaCtl, kArc, kLogFile, kLogLevel, kKeepDate };

struct KeywordEntry {
  const char* Name;
  Keyword Kind;
};

// In the order in which they are tested.
const KeywordEntry kKeywords[] = {
    {"BANNERFILE", Keyword::kBannerFile},   {"FASTER", Keyword::kFaster},
    {"FILEAREACTL", Keyword::kFileAreaCtl}, {"ARC", Keyword::kArc},
    {"LOGFILE", Keyword::kLogFile},         {"LOGLEVEL", Keyword::kLogLevel},
    {"KEEPDATE", Keyword::kKeepDate},
};

// Removes the first `count` characters and cleans what is left.
std::string DropAndClean(const std::string& line, std::size_t count) {
  std::string rest = count < line.size() ? line.substr(count) : std::string();
  CleanLine(rest);
  return rest;
}

void ConsoleLine(const std::string& text) {
  CheckIo(DosWriteText(text));
  CheckIo(DosWriteNewLine());
}

// An ARC line: six characters go with the keyword, then the extension
// (its first three characters, without trailing blanks) and the command
// template.
void ReadPacker(const std::string& line) {
  if (PackerTable.PackerCount >= kMaxPackers) {
    NoteFinding("more than ten packers: this ARC line is ignored");
    return;
  }
  std::string rest = DropAndClean(line, 6);
  PackerEntry& entry = PackerTable.Packers[++PackerTable.PackerCount];
  // A two-letter extension ("7Z") would otherwise keep the blank after it
  // and never match a name.
  entry.Ext = rest.substr(0, kExtCapacity);
  while (!entry.Ext.empty() && entry.Ext.back() == ' ') entry.Ext.pop_back();
  const std::size_t blank = rest.find(' ');
  entry.Command = DropAndClean(rest, blank == std::string::npos ? rest.size() : blank);
  entry.CommandCut = LineCut;
  // The word alone, blanks after it aside; with anything more it is a
  // command for the interpreter like any other.
  std::string word = entry.Command;
  while (!word.empty() && word.back() == ' ') word.pop_back();
  entry.ZipComment = !LineCut && Upcase(word) == kZipCommentCommand;
  NotePacker(line, entry);
}

void ReadLogLevel(const std::string& value) {
  const std::string word = FirstWord(value);
  const int32_t n = StrToLong(word);
  NoteLogLevel(word, n);
  RunSettings.LogLevel = n < 0 ? 1 : n > 2 ? 2 : static_cast<uint8_t>(n);
  if (DropAndClean(value, word.size()).empty()) RunSettings.LogOverwrite = false;
}

void ApplyKeyword(Keyword kind, const std::string& line, std::size_t keywordLength) {
  const std::string value = DropAndClean(line, keywordLength);
  switch (kind) {
    case Keyword::kBannerFile:
      RunSettings.BannerPath = HostPathCase(value);
      RunSettings.BannerPathCut = LineCut;
      NotePathValue(ConfigNotes.BannerLine, value);
      break;
    case Keyword::kFaster:
      RunSettings.FastMode = true;
      break;
    case Keyword::kFileAreaCtl:
      RunSettings.AreaListPath = value;
      RunSettings.AreaListPathCut = LineCut;
      RunSettings.UseAreaList = true;
      NotePathValue(ConfigNotes.AreaListLine, value);
      break;
    case Keyword::kArc:
      ReadPacker(line);
      break;
    case Keyword::kLogFile:
      RunSettings.LogPath = HostPathCase(value);
      RunSettings.LogPathCut = LineCut;
      if (RunSettings.LogLevel == 0) RunSettings.LogLevel = 1;
      NotePathValue(ConfigNotes.LogLine, value);
      break;
    case Keyword::kLogLevel:
      ConfigNotes.LogLevelLine = ConfigNotes.Line;
      ReadLogLevel(value);
      break;
    case Keyword::kKeepDate:
      RunSettings.KeepDate = true;
      break;
  }
}

void ReadConfigLine(std::string line) {
  if (!line.empty() && (line[0] == ';' || line[0] == '%')) return;
  NoteTabs(line);
  CleanLine(line);
  const std::string word = FirstWord(line);
  for (const KeywordEntry& keyword : kKeywords) {
    if (word == keyword.Name) {
      ApplyKeyword(keyword.Kind, line, word.size());
      return;
    }
  }
  NoteUnknownLine(line);
}

}  // namespace

const char* const kZipCommentCommand = "=ZIPCOMMENT";

bool ZipCommentConfigured() {
  for (int p = 1; p <= PackerTable.PackerCount; ++p) {
    if (PackerTable.Packers[p].ZipComment) return true;
  }
  return false;
}

std::string HostPathCase(const std::string& path) {
  return DosNamesIgnoreCase() ? Upcase(path) : path;
}

bool ReadTextLine(int handle) {
  bool eof = true;
  CheckIo(DosTextEof(handle, eof));
  if (eof) return false;
  CheckIo(DosReadLine(handle, LineBuffer, LineCut));
  ++ConfigNotes.Line;
  return true;
}

std::string SystemConfigPath() {
  return PENNONIX_SYSTEM_CONFIG;
}

// Beside the program, where it always was; an installed program finds none
// there and reads the one of the system.
std::string DefaultConfigPath() {
  const std::string beside = ProgramDir + "PENNONIX.CTL";
  if (SystemConfigPath().empty() || FileExists(beside)) return beside;
  return SystemConfigPath();
}

bool LoadConfig() {
  PackerTable.PackerCount = 0;
  ConfigPath = CommandLine.HasConfig ? CommandLine.ConfigArg : DefaultConfigPath();
  DosHandle file = -1;
  if (ConfigPath.empty() || DosOpenText(ConfigPath, file) != 0) return false;
  NoteFileStart(ConfigPath);
  while (ReadTextLine(file)) ReadConfigLine(LineBuffer);
  CheckIo(DosClose(file));
  NoteConfigEnd();
  if (RunSettings.LogPath.empty()) RunSettings.LogLevel = 0;
  return true;
}

void ReadConfig() {
  if (LoadConfig()) return;
  if (ReportsInLines())
    DosPrintLine("pennonix: Config-Datei nicht vorhanden. (" + ConfigPath + ")", true);
  ConsoleLine("");
  ConsoleLine("Config-Datei nicht vorhanden.");
  ConsoleLine("");
  DosExit(1);
}

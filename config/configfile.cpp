// configfile.cpp: the configuration reader. Lines starting with ";" or "%"
// are comments; other lines count when their first word is a keyword.
#include "config/configfile.h"

#include "config/runerror.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"

RunSettingsRecord RunSettings;
PackerTableRecord PackerTable;
std::string LineBuffer;
std::string ProgramDir;

namespace {

constexpr std::size_t kExtCapacity = 3;

enum class Keyword { kBannerFile, kFaster, kFileAreaCtl, kArc, kLogFile, kLogLevel };

struct KeywordEntry {
  const char* Name;
  Keyword Kind;
};

// In the order in which they are tested.
const KeywordEntry kKeywords[] = {
    {"BANNERFILE", Keyword::kBannerFile},   {"FASTER", Keyword::kFaster},
    {"FILEAREACTL", Keyword::kFileAreaCtl}, {"ARC", Keyword::kArc},
    {"LOGFILE", Keyword::kLogFile},         {"LOGLEVEL", Keyword::kLogLevel},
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
  if (PackerTable.PackerCount >= kMaxPackers) return;
  std::string rest = DropAndClean(line, 6);
  PackerEntry& entry = PackerTable.Packers[++PackerTable.PackerCount];
  // A two-letter extension ("7Z") would otherwise keep the blank after it
  // and never match a name.
  entry.Ext = rest.substr(0, kExtCapacity);
  while (!entry.Ext.empty() && entry.Ext.back() == ' ') entry.Ext.pop_back();
  const std::size_t blank = rest.find(' ');
  entry.Command = DropAndClean(rest, blank == std::string::npos ? rest.size() : blank);
}

void ReadLogLevel(const std::string& value) {
  const std::string word = FirstWord(value);
  const int32_t n = StrToLong(word);
  RunSettings.LogLevel = n < 0 ? 1 : n > 2 ? 2 : static_cast<uint8_t>(n);
  if (DropAndClean(value, word.size()).empty()) RunSettings.LogOverwrite = false;
}

void ApplyKeyword(Keyword kind, const std::string& line, std::size_t keywordLength) {
  const std::string value = DropAndClean(line, keywordLength);
  switch (kind) {
    case Keyword::kBannerFile:
      RunSettings.BannerPath = HostPathCase(value);
      break;
    case Keyword::kFaster:
      RunSettings.FastMode = true;
      break;
    case Keyword::kFileAreaCtl:
      RunSettings.AreaListPath = value;
      RunSettings.UseAreaList = true;
      break;
    case Keyword::kArc:
      ReadPacker(line);
      break;
    case Keyword::kLogFile:
      RunSettings.LogPath = HostPathCase(value);
      if (RunSettings.LogLevel == 0) RunSettings.LogLevel = 1;
      break;
    case Keyword::kLogLevel:
      ReadLogLevel(value);
      break;
  }
}

void ReadConfigLine(std::string line) {
  if (!line.empty() && (line[0] == ';' || line[0] == '%')) return;
  CleanLine(line);
  const std::string word = FirstWord(line);
  for (const KeywordEntry& keyword : kKeywords) {
    if (word == keyword.Name) {
      ApplyKeyword(keyword.Kind, line, word.size());
      return;
    }
  }
}

}  // namespace

std::string HostPathCase(const std::string& path) {
  return DosNamesIgnoreCase() ? Upcase(path) : path;
}

bool ReadTextLine(int handle) {
  bool eof = true;
  CheckIo(DosTextEof(handle, eof));
  if (eof) return false;
  CheckIo(DosReadLine(handle, LineBuffer));
  return true;
}

void ReadConfig() {
  PackerTable.PackerCount = 0;
  const std::string configPath = DosArgCount() >= 1 ? DosArg(1) : ProgramDir + "PENNONIX.CTL";
  DosHandle file = -1;
  if (configPath.empty() || DosOpenText(configPath, file) != 0) {
    ConsoleLine("");
    ConsoleLine("Config-Datei nicht vorhanden.");
    ConsoleLine("");
    DosExit(1);
  }
  while (ReadTextLine(file)) ReadConfigLine(LineBuffer);
  CheckIo(DosClose(file));
  if (RunSettings.LogPath.empty()) RunSettings.LogLevel = 0;
}

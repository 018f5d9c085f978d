// configfile.cpp: the configuration reader. Lines starting with ";" or "%"
// are comments; other lines count when their first word is a keyword.
#include "config/configfile.h"

#include "config/confignotes.h"
#include "config/runerror.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"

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

bool IsWordCharacter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_' ||
         b == '.' || b >= 0x80;
}

// "NUL" standing as a word of its own, in any letter case.
bool HoldsNulWord(const std::string& text) {
  const std::string upper = Upcase(text);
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
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (letter && text[i + 1] == ':' && text[i + 2] == '\\') return true;
  }
  return false;
}

// What the sysop may not have meant by an ARC line, from what the reader
// stored of it.
void NotePacker(const std::string& cleanedLine, const PackerEntry& entry) {
  // What the sysop wrote as the extension: the first word after "ARC".
  std::string written = cleanedLine.size() > 3 ? cleanedLine.substr(3) : std::string();
  CleanLine(written);
  written = written.substr(0, written.find(' '));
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
  if (number == 0 && word.find_first_not_of("+-$0") != std::string::npos) {
    NoteFinding("the log level " + Quoted(word) + " is no number: read as 0, nothing is logged");
  }
}

void NoteConfigEnd() {
  if (!RunSettings.LogPath.empty()) return;
  if (ConfigNotes.LogLine > 0) {
    AddFinding(ConfigNotes.File, ConfigNotes.LogLine, "LOGFILE without a path: nothing is logged");
  } else if (ConfigNotes.LogLevelLine > 0 && RunSettings.LogLevel > 0) {
    AddFinding(ConfigNotes.File, ConfigNotes.LogLevelLine,
               "LOGLEVEL without a LOGFILE line: nothing is logged");
  }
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
  ConfigNotes.PackerLines.resize(static_cast<std::size_t>(PackerTable.PackerCount) + 1);
  ConfigNotes.PackerLines[static_cast<std::size_t>(PackerTable.PackerCount)] = ConfigNotes.Line;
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
      NotePathValue(ConfigNotes.BannerLine, value, LineCut);
      break;
    case Keyword::kFaster:
      RunSettings.FastMode = true;
      break;
    case Keyword::kFileAreaCtl:
      RunSettings.AreaListPath = value;
      RunSettings.AreaListPathCut = LineCut;
      RunSettings.UseAreaList = true;
      NotePathValue(ConfigNotes.AreaListLine, value, LineCut);
      break;
    case Keyword::kArc:
      ReadPacker(line);
      break;
    case Keyword::kLogFile:
      RunSettings.LogPath = HostPathCase(value);
      RunSettings.LogPathCut = LineCut;
      if (RunSettings.LogLevel == 0) RunSettings.LogLevel = 1;
      NotePathValue(ConfigNotes.LogLine, value, LineCut);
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
  return DosPathCase(path);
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

bool CheckBanner() {
  DosHandle file = -1;
  if (RunSettings.BannerPathCut || DosOpenText(RunSettings.BannerPath, file) != 0) return false;
  CheckIo(DosClose(file));
  return true;
}

bool LoadConfig(const std::string& path) {
  PackerTable.PackerCount = 0;
  ConfigPath = path;
  DosHandle file = -1;
  if (ConfigPath.empty() || DosOpenText(ConfigPath, file) != 0) return false;
  NoteFileStart(ConfigPath);
  while (ReadTextLine(file)) ReadConfigLine(LineBuffer);
  CheckIo(DosClose(file));
  NoteConfigEnd();
  if (RunSettings.LogPath.empty()) RunSettings.LogLevel = 0;
  return true;
}

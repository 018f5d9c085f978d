// confignotes.cpp: the findings of the configuration readers. Every finding
// is taken from what the readers did with a line (the keyword they matched
// or not, the extension they stored, the value they kept), so that what is
// reported is what a run understands, not what a second reader would guess.
#include "config/confignotes.h"

#include <algorithm>
#include <string>

#include "config/texthelpers.h"
#include "platform/dosservices.h"

// Turns what the readers saw into findings, each stamped with the file and line held in
// ConfigNotes, and passes them to the sink. NoteFileStart has to run before a file's first line is
// read, and ReadTextLine then raises the line number, so a note names the line just read. Where a
// setting was found is recorded even without a sink, since only AddFinding looks at it.
ConfigNotesRecord ConfigNotes;

namespace {

void NoteDosPath(const std::string& value) {
  if (!BackslashSeparates() && value.find('\\') != std::string::npos) {
    NoteFinding("a backslash in the path " + Quoted(value) + " is no separator here: write " +
                std::string(1, DosPathSeparator()));
  }
  if (!NulIsTheNullDevice() && Upcase(value) == "NUL") {
    NoteFinding("NUL names a file called NUL here; the null device is " +
                std::string(DosNullDevice()));
  }
}

}  // namespace

bool BackslashSeparates() {
  return DosPathSeparator() == '\\';
}
bool NulIsTheNullDevice() {
  return std::string(DosNullDevice()) == "NUL";
}

std::string Quoted(const std::string& text) {
  return "\"" + text + "\"";
}

void AddFinding(const std::string& file, int line, const std::string& text) {
  if (ConfigNotes.Sink != nullptr) ConfigNotes.Sink({file, line, text});
}

void NoteFileStart(const std::string& path) {
  ConfigNotes.File = path;
  ConfigNotes.Line = 0;
}

void NoteFinding(const std::string& text) {
  AddFinding(ConfigNotes.File, ConfigNotes.Line, text);
}

void NoteTabs(const std::string& line) {
  if (line.find('\t') == std::string::npos) return;
  NoteFinding("a tab: tabs are dropped, so the words around it run together (write blanks)");
}

void NoteUnknownLine(const std::string& cleanedLine) {
  // An indented comment gets this far: ReadConfigLine tests for ";" and "%" before cleaning, so "
  // ; text" matches no keyword but deserves no finding.
  if (cleanedLine.empty() || cleanedLine[0] == ';' || cleanedLine[0] == '%') return;
  NoteFinding("unknown keyword " + Quoted(cleanedLine.substr(0, cleanedLine.find(' '))) +
              ": the line is ignored");
}

void NotePathValue(int& settingLine, const std::string& value, bool cut) {
  // Set before any check; a repeated keyword overwrites it, so the last line counts.
  settingLine = ConfigNotes.Line;
  if (cut) {
    NoteFinding(
        "the line is longer than 255 characters: the path is cut there, and a run "
        "does not use it");
  }
  if (!value.empty() && value.back() == ' ') {
    NoteFinding("the path " + Quoted(value) + " ends in a blank, which is part of it");
  }
  NoteDosPath(value);
}

void NoteAreaTabs(const std::string& line) {
  if (line.find('\t') == std::string::npos) return;
  // With the tab dropped, "DOWNLOAD<tab>X" would become the single word "DOWNLOADX"; a blank in
  // its place lets the keyword be recognized.
  std::string blanks = line;
  std::replace(blanks.begin(), blanks.end(), '\t', ' ');
  CleanLine(blanks);
  if (FirstWord(blanks) != "DOWNLOAD") return;
  NoteFinding("a tab: tabs are dropped, so the words around it run together (write blanks)");
}

void NoteArea(int area, const std::string& path, bool cut) {
  // Slot 0 stays unused: area 3 needs four elements.
  ConfigNotes.AreaLines.resize(static_cast<std::size_t>(area) + 1);
  ConfigNotes.AreaLines[static_cast<std::size_t>(area)] = ConfigNotes.Line;
  // The area's line is already kept in AreaLines, so this one is thrown away.
  int ignored = 0;
  NotePathValue(ignored, path, cut);
}

// logfile.h: the optional log of a run: its run header, one line per call
// of LogLine, lines of code page 437 bytes ending in CR LF.
#pragma once

#include <cstdint>
#include <string>

struct RunDateRecord {
  uint16_t Day = 0;
  uint16_t Month = 0;
  uint16_t Year = 0;
};

extern RunDateRecord RunDate;
extern const char* const VersionText;
extern int LogFile;  // handle of the open log

// The bar texts that frame the run header and the footer.
extern const char* const kLogBarOpen;
extern const char* const kLogBarClose;

// Opens the log at the start of the pass; turns logging off when it cannot
// be created.
void OpenLog();

// Writes one line; a failure ends the run.
void LogLine(const std::string& text);

// logfile.h: the optional log of a run: its run header, one line per call
// of LogLine, lines of code page 437 bytes ending in CR LF.
#pragma once

#include <cstdint>
#include <string>

extern const char* const VersionText;
extern int LogFile;  // handle of the open log

// A time of day or a duration as hh:mm:ss, each part at least two digits.
std::string ClockText(uint16_t hours, uint16_t minutes, uint16_t seconds);

// The time from one time of day to a later one as hh:mm:ss; a pass that
// went past midnight ended on the next day.
std::string ElapsedClockText(uint16_t fromHour, uint16_t fromMinute, uint16_t fromSecond,
                             uint16_t toHour, uint16_t toMinute, uint16_t toSecond);

// The run header and the footer: the run's date and the time between the
// bars, followed by `tail`.
std::string LogBarLine(uint16_t hour, uint16_t minute, uint16_t second, const std::string& tail);

// Opens the log at the start of the pass; turns logging off when it cannot
// be created.
void OpenLog();

// Writes one line, control bytes as "?"; a failure ends the run.
void LogLine(const std::string& text);
// The same for the last line of a run that ends on an error, when a log is
// open: a failure to write it is not reported.
void LogLineAtEnd(const std::string& text);

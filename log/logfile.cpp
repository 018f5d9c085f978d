// logfile.cpp: opening the log (rewritten or appended to, as configured)
// and writing its lines.
#include "log/logfile.h"

#include "archive/passstate.h"
#include "config/configfile.h"
#include "config/runerror.h"
#include "config/runproblems.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "screen/screenwriter.h"

const char* const VersionText = "v1.00";
int LogFile = -1;

namespace {

struct RunDateRecord {
  uint16_t Day = 0;
  uint16_t Month = 0;
  uint16_t Year = 0;
};

RunDateRecord RunDate;

const char* const kLogBarOpen =
    "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB1\xB1\xB1\xB1\xB1\xB1\xB2\xB2\xB2\xB2\xB2\xDB[ ";
const char* const kCannotCreateLog = "CANNOT CREATE LOGFiLE!!!";
const char* const kLogBarClose =
    " ]\xDB\xB2\xB2\xB2\xB2\xB2\xB1\xB1\xB1\xB1\xB1\xB1\xB0\xB0\xB0\xB0\xB0\xB0\xB0";

}  // namespace

std::string ClockText(uint16_t hours, uint16_t minutes, uint16_t seconds) {
  return TwoDigits(hours) + ":" + TwoDigits(minutes) + ":" + TwoDigits(seconds);
}

std::string ElapsedClockText(uint16_t fromHour, uint16_t fromMinute, uint16_t fromSecond,
                             uint16_t toHour, uint16_t toMinute, uint16_t toSecond) {
  constexpr int32_t kSecondsPerDay = 24 * 3600;
  int32_t elapsed =
      (toHour - fromHour) * 3600 + (toMinute - fromMinute) * 60 + (toSecond - fromSecond);
  if (elapsed < 0) elapsed += kSecondsPerDay;
  return ClockText(static_cast<uint16_t>(elapsed / 3600),
                   static_cast<uint16_t>(elapsed % 3600 / 60), static_cast<uint16_t>(elapsed % 60));
}

std::string LogBarLine(uint16_t hour, uint16_t minute, uint16_t second, const std::string& tail) {
  return kLogBarOpen + LongToStr(RunDate.Day) + "." + LongToStr(RunDate.Month) + "." +
         LongToStr(RunDate.Year) + " " + ClockText(hour, minute, second) + tail + kLogBarClose;
}

void OpenLog() {
  const DosDate date = DosGetDate();
  RunDate = {date.Day, date.Month, date.Year};
  // A path that was cut names another file: it can be neither appended to
  // nor created.
  const bool cut = RunSettings.LogPathCut;
  int code = 0;
  if (RunSettings.LogOverwrite) {
    code = cut ? 3 : DosCreateText(RunSettings.LogPath, LogFile);
  } else if (cut || DosAppendText(RunSettings.LogPath, LogFile) != 0) {
    // Another run may make the log at the same moment: it is made, never
    // emptied, so that run's first lines stay.
    ShowStatus("CREATiNG LOGFiLE...");
    code = cut ? 3 : DosMakeAppendText(RunSettings.LogPath, LogFile);
    Wait(1000);
  }
  if (code != 0) {
    NoteRunProblem(std::string(kCannotCreateLog) + " [" + DosShownName(RunSettings.LogPath) + "]");
    ShowStatus(kCannotCreateLog);
    Wait(3000);
    RunSettings.LogLevel = 0;
    return;
  }
  if (RunSettings.LogLevel == 2) {
    LogLine(LogBarLine(StartTime.Hour, StartTime.Minute, StartTime.Second,
                       std::string(" - Pennonix ") + VersionText));
  }
}

// The program's own texts hold no control bytes; a file name or a path may
// hold any. Each of them, and DEL, is written as "?", so that no name splits
// a line (CR, LF), cuts the log for the next appending run (Ctrl-Z) or acts
// on the terminal of whoever types the log (ESC, DEL).
namespace {

std::string LogText(const std::string& text) {
  std::string line = Cut(text, kLineCapacity);
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return line;
}

}  // namespace

// A line that could not be written because a break came while the log
// could not take it (a FIFO whose reader does not read) is left out: the
// break ends the run in order right after.
void LogLine(const std::string& text) {
  const int written = DosWriteLine(LogFile, LogText(text));
  if (written != 0 && DosBreakPending()) return;
  CheckIo(written);
}

// The run is ending already: a failure here cannot end it again.
void LogLineAtEnd(const std::string& text) {
  if (LogFile == -1 || RunSettings.LogLevel == 0) return;
  DosWriteLine(LogFile, LogText(text));
}

// logfile.cpp: opening the log (rewritten or appended to, as configured)
// and writing its lines.
#include "log/logfile.h"

#include "archive/directorypass.h"
#include "config/configfile.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "run/errorscreen.h"
#include "screen/screenwriter.h"

RunDateRecord RunDate;
const char* const VersionText = "v1.00";
int LogFile = -1;

const char* const kLogBarOpen =
    "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB1\xB1\xB1\xB1\xB1\xB1\xB2\xB2\xB2\xB2\xB2\xDB[ ";
const char* const kLogBarClose =
    " ]\xDB\xB2\xB2\xB2\xB2\xB2\xB1\xB1\xB1\xB1\xB1\xB1\xB0\xB0\xB0\xB0\xB0\xB0\xB0";

void OpenLog() {
  const DosDate date = DosGetDate();
  RunDate = {date.Day, date.Month, date.Year};
  int code = 0;
  if (RunSettings.LogOverwrite) {
    code = DosCreateText(RunSettings.LogPath, LogFile);
  } else if (DosAppendText(RunSettings.LogPath, LogFile) != 0) {
    ShowStatus("CREATiNG LOGFiLE...");
    code = DosCreateText(RunSettings.LogPath, LogFile);
    Wait(1000);
  }
  if (code != 0) {
    ShowStatus("CANNOT CREATE LOGFiLE!!!");
    Wait(3000);
    RunSettings.LogLevel = 0;
    return;
  }
  if (RunSettings.LogLevel == 2) {
    LogLine(kLogBarOpen + LongToStr(RunDate.Day) + "." + LongToStr(RunDate.Month) + "." +
            LongToStr(RunDate.Year) + " " + TwoDigits(StartTime.Hour) + ":" +
            TwoDigits(StartTime.Minute) + ":" + TwoDigits(StartTime.Second) + " - Pennonix " +
            VersionText + kLogBarClose);
  }
}

void LogLine(const std::string& text) {
  CheckIo(DosWriteLine(LogFile, Cut(text, kLineCapacity)));
}

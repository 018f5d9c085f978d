// endofrun.cpp: elapsed time, the closing lines of the log, the farewell
// line and the end of the process.
#include "run/endofrun.h"

#include "archive/passstate.h"
#include "config/configfile.h"
#include "config/runerror.h"
#include "config/texthelpers.h"
#include "log/logfile.h"
#include "platform/dosservices.h"
#include "run/commandline.h"
#include "screen/screenwriter.h"

// Reads the clock once, so that the closing log lines and the status field show the same elapsed
// time. The log is closed after its last line, and the farewell is drawn before the process exits.
void FinishRun(uint8_t exitCode) {
  const DosTime now = DosGetTime();
  const TimeOfDay endTime = {now.Hour, now.Minute, now.Second};
  const std::string elapsedText =
      ElapsedClockText(StartTime.Hour, StartTime.Minute, StartTime.Second, endTime.Hour,
                       endTime.Minute, endTime.Second);

  if (RunSettings.LogLevel == 2) {
    if (LastKey == 27) {
      if (AreaHeaderOpen) LogLine("\xC0--");
      LogLine("user pressed [esc]");
    }
    LogLine(LogBarLine(endTime.Hour, endTime.Minute, endTime.Second, " - on for " + elapsedText));
    LogLine("");
  }
  ShowStatus("ON FOR " + elapsedText + ".");
  if (RunSettings.LogLevel > 0) {
    const int closed = DosClose(LogFile);
    // Cleared before the result is checked, so that an error raised by CheckIo no longer meets the
    // closed handle.
    LogFile = -1;
    CheckIo(closed);
  }
  WriteCentered(18, 8, 0, "ViELEN DANK FUER DAS BENUTZEN VON Pennonix!");
  DosGotoXY(1, 20);
  // Only 0 can change here, to 2 under --strict; 1 stays 1.
  DosExit(exitCode == 0 ? PassExitCode() : exitCode);
}

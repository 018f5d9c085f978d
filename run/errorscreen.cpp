// errorscreen.cpp: the runtime-error screen. It replaces whatever the screen
// shows with an apology, the maker's contact lines and the error's code and
// place, so that the operator can report the fault.
#include "run/errorscreen.h"

#include <string>

#include "config/texthelpers.h"
#include "log/logfile.h"
#include "run/commandline.h"
#include "screen/screenwriter.h"

DosExitHandler SavedExitHandler = nullptr;

namespace {

// Build settings: who to tell about a fault.
const char* const kContactLines[6] = {PENNONIX_CONTACT1, PENNONIX_CONTACT2, PENNONIX_CONTACT3,
                                      PENNONIX_CONTACT4, PENNONIX_CONTACT5, PENNONIX_CONTACT6};

constexpr uint8_t kBlinkingLightRed = 0x8C;

}  // namespace

void ErrorScreen() {
  DosSetExitHandler(SavedExitHandler);
  uint16_t segment = 0;
  uint16_t offset = 0;
  if (!DosErrorLocation(segment, offset)) return;
  const std::string errorLine = "RUNTIME ERROR " + std::to_string(DosErrorCode()) + " AT " +
                                HexWord(segment) + ":" + HexWord(offset) + "!!!";
  // The screen cannot say which file the error met; the log and a quiet
  // run's print do.
  const std::string file = DosShownName(DosErrorFile());
  if (!file.empty()) {
    const std::string problem =
        "RUNTIME ERROR " + std::to_string(DosErrorCode()) + " [" + file + "]";
    DosKeepFinalScreen(problem);
    LogLineAtEnd(problem);
  }
  // A run that reports in lines shows no screen: the error goes with them.
  if (ReportsInLines()) {
    DosPrintLine("pennonix: " + errorLine + (file.empty() ? "" : " [" + file + "]"), true);
  }
  DosClearScreen();
  WriteCentered(4, 13, 0, "Shit!");
  WriteCentered(5, 5, 0, "A error occured. Please be so nice and let me know about it.");
  WriteCentered(6, 5, 0, "Because this is the only way to correct the problem. Thanks!");
  for (uint8_t i = 0; i < 6; ++i) {
    WriteCentered(static_cast<uint8_t>(8 + i), 5, 0, Cut(kContactLines[i], 80));
  }
  DosSetTextAttr(kBlinkingLightRed);
  DosGotoXY(24, 15);
  // The process is ending already; a failure of this last line changes
  // nothing of what the operator is shown.
  DosWriteText(errorLine);
}

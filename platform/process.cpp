// process.cpp: the start and the end of the process for every host: DosInit,
// the arguments it keeps, the program's path and environment, the chain of
// exit handlers, the run-time error record and the breaks that end the run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/openfiles.h"

namespace {

std::vector<std::string> gArgs;  // the program name and the arguments
bool gStarted = false;           // DosInit has set up the process
DosExitHandler gExitHandler = nullptr;
bool gEnding = false;          // DosExit has begun
bool gBreaksDeferred = false;  // the program ends the run on a break itself
bool gInAtExit = false;        // the end runs from exit(): exit() must not be called again
bool gHasErrorLocation = false;
int gErrorCode = 0;
uint16_t gErrorSegment = 0;
uint16_t gErrorOffset = 0;
std::string gErrorFile;

// Runs the current handler until none is left. Each handler is taken out
// before it runs, so one that installs another (or the one it replaced) makes
// that run next.
void RunExitHandlers() {
  while (DosExitHandler handler = gExitHandler) {
    gExitHandler = nullptr;
    handler();
  }
}

// When the program leaves main without DosExit, the end still passes through
// the handlers and shows the last screen.
void EndWithoutDosExit() {
  if (gEnding) return;
  gEnding = true;
  gInAtExit = true;
  RunExitHandlers();
  FinishScreen(0);
}

}  // namespace

// The arguments are taken at every call; the process is set up at the first
// one only.
void DosInit(int argc, char** argv) {
  gArgs = HostArguments(argc, argv);
  if (gStarted) return;
  gStarted = true;
  HostStartProcess();
  StartScreen();
  HostStartKeyboard(ScreenShown());
  std::atexit(EndWithoutDosExit);
}

void CheckBreak() {
  if (HostBreakCount() > 0 && !gEnding && !gBreaksDeferred) DosExit(255);
}

bool BreaksDeferred() {
  return gBreaksDeferred;
}

bool DosBreakPending() {
  return HostBreakCount() > 0;
}

void DosDeferBreaks() {
  gBreaksDeferred = true;
}

void ForgetProcessEnd() {
  gExitHandler = nullptr;
  gEnding = false;
  gBreaksDeferred = false;
  gHasErrorLocation = false;
  gErrorCode = 0;
  gErrorFile.clear();
}

// Where the host cannot tell, the program name it was started under.
std::string DosProgramPath() {
  std::string path;
  if (HostProgramPath(path)) return path;
  return gArgs.empty() ? std::string() : gArgs[0];
}

std::optional<std::string> DosGetEnv(const char* name) {
  return HostGetEnv(name);
}

int DosArgCount() {
  return gArgs.empty() ? 0 : static_cast<int>(gArgs.size()) - 1;
}

std::string DosArg(int n) {
  if (n < 1 || n > DosArgCount()) return std::string();
  return gArgs[static_cast<size_t>(n)];
}

DosExitHandler DosSetExitHandler(DosExitHandler handler) {
  DosExitHandler previous = gExitHandler;
  gExitHandler = handler;
  return previous;
}

void DosExit(int code) {
  // A handler that ends the process again (DosExit or a run-time error inside
  // a handler) runs the rest of the chain here and exits with its own code.
  gEnding = true;
  RunExitHandlers();
  FinishScreen(code);
  std::fflush(nullptr);
  if (gInAtExit) std::_Exit(code);
  HostExit(code);
}

void DosRaiseRunError(int code, const void* returnAddress) {
  // A run-time error of a file service follows the failure at once: the
  // file of the last failure with this code is the one it was working on.
  int failedCode = 0;
  const std::string& failed = FailedFile(failedCode);
  DosRaiseRunError(code, returnAddress, failedCode == code ? failed : std::string());
}

std::string DosLastFailedFile() {
  int code = 0;
  return FailedFile(code);
}

void DosRaiseRunError(int code, const void* returnAddress, const std::string& file) {
  gErrorFile = file;
  const uintptr_t place = reinterpret_cast<uintptr_t>(returnAddress) - HostProgramBase();
  gErrorCode = code;
  gErrorSegment = static_cast<uint16_t>(place >> 16);
  gErrorOffset = static_cast<uint16_t>(place);
  gHasErrorLocation = true;
  DosExit(code);
}

bool DosErrorLocation(uint16_t& segment, uint16_t& offset) {
  if (!gHasErrorLocation) return false;
  segment = gErrorSegment;
  offset = gErrorOffset;
  return true;
}

int DosErrorCode() {
  return gErrorCode;
}

std::string DosErrorFile() {
  return gErrorFile;
}

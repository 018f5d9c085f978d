// process.cpp: the process of the memory host: its path, environment,
// breaks, current directory, the clock, keys, the screen that nobody watches, commands that
// are only recorded, and an end of the process that hands control back to
// the caller of the program.
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/memory/memoryworld.h"

// ---- Process ---------------------------------------------------------------

void HostStartProcess() {}

int HostBreakCount() {
  return MemoryHost.BreakPending ? 1 : 0;
}

uintptr_t HostProgramBase() {
  return 0;
}

[[noreturn]] void HostExit(int code) {
  throw MemoryExit{code};
}

bool HostProgramPath(std::string& path) {
  path = MemoryHost.ProgramPath;
  return true;
}

std::optional<std::string> HostGetEnv(const char* name) {
  const auto found = MemoryHost.Environment.find(name);
  if (found == MemoryHost.Environment.end()) return std::nullopt;
  return found->second;
}

// ---- Paths -----------------------------------------------------------------
// The conventions and the arguments are POSIX's (platform/posix/hostpaths.cpp).

std::string HostCurrentDirectory() {
  return MemoryHost.CurrentDirectory;
}

// ---- Clock -----------------------------------------------------------------

void HostLocalTime(DosDate& date, DosTime& time) {
  date = MemoryHost.Date;
  time = MemoryHost.Time;
}

void HostPause(uint32_t microseconds) {
  AdvanceClock(static_cast<int>(microseconds / 1000000));
}

// The clock of the world, which moves only when the program pauses.
uint64_t HostMilliseconds() {
  return static_cast<uint64_t>(MemoryNanoseconds() / 1000000);
}

// ---- Keyboard --------------------------------------------------------------

void HostStartKeyboard(bool) {}

bool HostKeyboardActive() {
  return MemoryHost.KeyboardPresent && !MemoryHost.TerminalGivenBack;
}

void HostTerminalNormal() {}
void HostTerminalKeys() {}
void HostTerminalGiveBack() {
  MemoryHost.TerminalGivenBack = true;
}

// Every typed key arrives at once; none comes while the program waits.
bool HostReadKeys(bool wait) {
  const bool any = !MemoryHost.Keys.empty();
  for (char key : MemoryHost.Keys) QueueKey(static_cast<uint8_t>(key));
  MemoryHost.Keys.clear();
  return any || !wait;
}

// ---- Screen: standard output is not a terminal -------------------------------

HostScreen HostOpenScreen() {
  return HostScreen();
}

void HostDrawScreen(const std::vector<ScreenRun>&, int, int, bool) {}
void HostResetAttributes() {}

bool HostTakeRedrawRequest() {
  return false;
}

void HostCloseScreen() {}

void HostWriteText(const std::string& utf8, bool toErrors) {
  (toErrors ? MemoryHost.Errors : MemoryHost.Output) += utf8;
}

// ASCII as it is; the rest of the code page as "?", which is enough for a
// print that tests read only in its plain letters.
void HostCodePageChars(char32_t (&chars)[256]) {
  for (int c = 0; c < 256; ++c) chars[c] = c < 0x80 ? static_cast<char32_t>(c) : U'?';
}

// ---- Commands --------------------------------------------------------------

namespace {

int gCommandStatus = 0;  // what the command started last ended with

}  // namespace

// Records the command; what it does and its exit status are the test's. A
// command that presses Ctrl-C (sets BreakPending) has the wait see the break
// before its end.
int HostStartInterpreter(const std::string& interpreter, const std::string& command, HostFd) {
  if (int code = InjectedFault(MemoryCall::Command, MemoryPath(interpreter))) return code;
  if (MemoryHost.Interpreters.count(interpreter) == 0) return 2;
  MemoryHost.Commands.push_back(MemoryCommand{interpreter, command});
  gCommandStatus = MemoryHost.OnCommand ? MemoryHost.OnCommand(command) : 0;
  return 0;
}

int HostWaitInterpreter(int seenBreaks, int& exitStatus, int64_t) {
  if (HostBreakCount() > seenBreaks) return kDosCommandRunning;
  exitStatus = gCommandStatus;
  return 0;
}

void HostInterruptInterpreter(bool) {}

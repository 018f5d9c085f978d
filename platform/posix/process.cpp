// process.cpp: start and end of the process: arguments, environment, the
// break signals, the chain of exit handlers and the run-time error record.
#include <link.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"

volatile sig_atomic_t gPosixBreakRequested = 0;

namespace {

std::vector<std::string> gArgs;  // argv[0] and the arguments
DosExitHandler gExitHandler = nullptr;
bool gEnding = false;    // DosExit has begun
bool gInAtExit = false;  // the end runs from exit(): exit() must not be called again
bool gSigintIgnored = false;
bool gHasErrorLocation = false;
int gErrorCode = 0;
uint16_t gErrorSegment = 0;
uint16_t gErrorOffset = 0;

void BreakSignal(int) {
  gPosixBreakRequested = 1;
}

// Installs the break handler without SA_RESTART, so that a blocking call
// (an open of a FIFO, a read, a pause) returns EINTR and the service can end.
void CatchBreak(int signal) {
  struct sigaction action {};
  action.sa_handler = BreakSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  struct sigaction old {};
  sigaction(signal, &action, &old);
  if (signal == SIGINT && old.sa_handler == SIG_IGN) {
    // Started in the background: keep ignoring Ctrl-C, as shells expect.
    sigaction(SIGINT, &old, nullptr);
    gSigintIgnored = true;
  }
}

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
  PosixFinishScreen();
}

int FirstObjectBase(struct dl_phdr_info* info, size_t, void* data) {
  *static_cast<uintptr_t*>(data) = info->dlpi_addr;
  return 1;  // the first object is the program itself
}

// The load address of the program: what addr2line's addresses are relative to.
uintptr_t ProgramBase() {
  uintptr_t base = 0;
  dl_iterate_phdr(FirstObjectBase, &base);
  return base;
}

}  // namespace

void PosixCheckBreak() {
  if (gPosixBreakRequested && !gEnding) DosExit(255);
}

bool PosixInterrupted() {
  PosixCheckBreak();
  return gPosixBreakRequested != 0;
}

int PosixPoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout) {
  sigset_t breaks;
  sigemptyset(&breaks);
  sigaddset(&breaks, SIGINT);
  sigaddset(&breaks, SIGTERM);
  sigaddset(&breaks, SIGHUP);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &breaks, &previous);
  int result = -1;
  errno = EINTR;
  if (!gPosixBreakRequested) result = ppoll(fds, count, timeout, &previous);
  const int saved = errno;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  PosixCheckBreak();
  errno = saved;
  return result;
}

bool PosixSigintIgnoredAtStart() {
  return gSigintIgnored;
}

void DosInit(int argc, char** argv) {
  gArgs.assign(argv, argv + argc);
  CatchBreak(SIGINT);
  CatchBreak(SIGTERM);
  CatchBreak(SIGHUP);
  // A closed pipe on standard output (pennonix | head) makes writes fail
  // instead of killing the process, so the exit code stays the program's.
  signal(SIGPIPE, SIG_IGN);
  const bool screenIsTerminal = isatty(STDOUT_FILENO) == 1;
  PosixRendererStart(screenIsTerminal);
  PosixTerminalStart(PosixRendererActive());
  std::atexit(EndWithoutDosExit);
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
  PosixFinishScreen();
  std::fflush(nullptr);
  if (gInAtExit) _exit(code);
  std::exit(code);
}

void DosRaiseRunError(int code, const void* returnAddress) {
  const uintptr_t place = reinterpret_cast<uintptr_t>(returnAddress) - ProgramBase();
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

std::string DosProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length > 0 && static_cast<size_t>(length) < sizeof path) {
    return std::string(path, static_cast<size_t>(length));
  }
  return gArgs.empty() ? std::string() : gArgs[0];
}

int DosArgCount() {
  return gArgs.empty() ? 0 : static_cast<int>(gArgs.size()) - 1;
}

std::string DosArg(int n) {
  if (n < 1 || n > DosArgCount()) return std::string();
  return gArgs[static_cast<size_t>(n)];
}

std::optional<std::string> DosGetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

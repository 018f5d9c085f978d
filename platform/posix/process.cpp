// process.cpp: the start of the process on POSIX: arguments, environment,
// the break signals, and the load address for the run-time error record.
#include <link.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"

volatile sig_atomic_t gPosixBreakRequested = 0;

namespace {

bool gSigintIgnored = false;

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

int FirstObjectBase(struct dl_phdr_info* info, size_t, void* data) {
  *static_cast<uintptr_t*>(data) = info->dlpi_addr;
  return 1;  // the first object is the program itself
}

}  // namespace

// What addr2line's addresses are relative to.
uintptr_t HostProgramBase() {
  uintptr_t base = 0;
  dl_iterate_phdr(FirstObjectBase, &base);
  return base;
}

bool HostBreakPending() {
  return gPosixBreakRequested != 0;
}

[[noreturn]] void HostExit(int code) {
  std::exit(code);
}

bool PosixInterrupted() {
  CheckBreak();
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
  CheckBreak();
  errno = saved;
  return result;
}

bool PosixSigintIgnoredAtStart() {
  return gSigintIgnored;
}

std::vector<std::string> HostArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void HostStartProcess() {
  CatchBreak(SIGINT);
  CatchBreak(SIGTERM);
  CatchBreak(SIGHUP);
  // A closed pipe on standard output (pennonix | head) makes writes fail
  // instead of killing the process, so the exit code stays the program's.
  signal(SIGPIPE, SIG_IGN);
}

std::string DosProgramPath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length > 0 && static_cast<size_t>(length) < sizeof path) {
    return std::string(path, static_cast<size_t>(length));
  }
  return ProgramNameArgument();
}

std::optional<std::string> DosGetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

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

volatile sig_atomic_t gPosixBreaks = 0;

namespace {

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

bool gSigintIgnored = false;

// The changes made through PosixSetSignal, and the caught signals as they
// were after the last change that PosixCaughtSignals has seen.
volatile sig_atomic_t gSignalChanges = 0;
sig_atomic_t gCaughtSeenAt = -1;
std::vector<int> gCaught;

void BreakSignal(int) {
  gPosixBreaks = gPosixBreaks + 1;
}

void AddBreakSignals(sigset_t& set) {
  for (int signal : kBreakSignals) sigaddset(&set, signal);
}

// Installs the break handler without SA_RESTART, so that a blocking call
// (an open of a FIFO, a read, a pause) returns EINTR and the service can end.
// The break handlers do not interrupt one another, so that no break is lost
// from the count.
void CatchBreak(int signal) {
  struct sigaction action {};
  action.sa_handler = BreakSignal;
  sigemptyset(&action.sa_mask);
  AddBreakSignals(action.sa_mask);
  action.sa_flags = 0;
  struct sigaction old {};
  PosixSetSignal(signal, &action, &old);
  // Started in the background or under nohup: Ctrl-C or the hang-up stays
  // ignored, as whoever started the program asked.
  if ((signal == SIGINT || signal == SIGHUP) && old.sa_handler == SIG_IGN) {
    PosixSetSignal(signal, &old);
    if (signal == SIGINT) gSigintIgnored = true;
  }
}

// A status that cannot be read would make a failed packer look like one
// that succeeded: SIGCHLD goes back to its default (an ignored SIGCHLD lets
// children vanish without a status) and, with the break signals, is
// unblocked, whatever the program was started with.
void TakeSignalsBack() {
  PosixSetSignalHandler(SIGCHLD, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGCHLD);
  AddBreakSignals(unblock);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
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

int HostBreakCount() {
  return gPosixBreaks;
}

[[noreturn]] void HostExit(int code) {
  std::exit(code);
}

bool PosixInterrupted() {
  CheckBreak();
  return gPosixBreaks != 0;
}

bool PosixRetryAfterSignal() {
  CheckBreak();
  return gPosixBreaks == 0 || BreaksDeferred();
}

void PosixBreakSignals(sigset_t& set) {
  sigemptyset(&set);
  AddBreakSignals(set);
}

void PosixBlockBreaks(sigset_t& previous) {
  sigset_t breaks;
  PosixBreakSignals(breaks);
  sigprocmask(SIG_BLOCK, &breaks, &previous);
}

int PosixPoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout) {
  sigset_t previous;
  PosixBlockBreaks(previous);
  int result = -1;
  errno = EINTR;
  if (!gPosixBreaks) result = ppoll(fds, count, timeout, &previous);
  const int saved = errno;
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  CheckBreak();
  errno = saved;
  return result;
}

bool PosixSigintIgnoredAtStart() {
  return gSigintIgnored;
}

int PosixSetSignal(int signal, const struct sigaction* action, struct sigaction* old) {
  const int result = sigaction(signal, action, old);
  if (action != nullptr) gSignalChanges = gSignalChanges + 1;
  return result;
}

void PosixSetSignalHandler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  PosixSetSignal(signal, &action);
}

const std::vector<int>& PosixCaughtSignals() {
  const sig_atomic_t changes = gSignalChanges;
  if (changes == gCaughtSeenAt) return gCaught;
  gCaught.clear();
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction now {};
    // The C library keeps a few signals for itself and refuses them.
    if (sigaction(s, nullptr, &now) != 0) continue;
    if (now.sa_handler != SIG_DFL && now.sa_handler != SIG_IGN) gCaught.push_back(s);
  }
  gCaughtSeenAt = changes;
  return gCaught;
}

void HostStartProcess() {
  TakeSignalsBack();
  for (int signal : kBreakSignals) CatchBreak(signal);
  // A closed pipe on standard output (pennonix | head) makes writes fail
  // instead of killing the process, so the exit code stays the program's.
  PosixSetSignalHandler(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f, LimitFSIZE=) makes a write past it fail
  // with EFBIG instead of killing the process halfway through a stamp, so
  // the write is taken back like any other that failed. Packers inherit
  // this and fail the same way, cleaning up after themselves.
  PosixSetSignalHandler(SIGXFSZ, SIG_IGN);
}

bool HostProgramPath(std::string& path) {
  char link[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", link, sizeof link);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof link) return false;
  path.assign(link, static_cast<size_t>(length));
  return true;
}

std::optional<std::string> HostGetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

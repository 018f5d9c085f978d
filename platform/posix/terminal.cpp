// terminal.cpp: the modes of the terminal on standard input. Key mode while
// the program runs, the modes found at start at every end: the normal end,
// a stop by Ctrl-Z, and a death by a signal that nobody expected.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/posix/posixhost.h"

namespace {

struct termios gStartModes {};
struct termios gKeyModes {};
bool gHaveModes = false;  // standard input is a terminal
volatile sig_atomic_t gInKeyMode = 0;
volatile sig_atomic_t gRedrawRequested = 0;

// Written by the signal handlers, so kept as plain bytes.
char gResetBytes[128];
size_t gResetLength = 0;
bool gScreenIsTerminal = false;

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT};
struct sigaction gPreviousFatal[sizeof kFatalSignals / sizeof kFatalSignals[0]];

// At once, without waiting until the terminal has taken what was written:
// the modes that change are the input's and the echo, never the output's,
// and keys typed meanwhile stay to be read.
void SetModes(const struct termios& modes) {
  while (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0 && errno == EINTR) {
  }
}

// Only async-signal-safe calls: used by the signal handlers.
void EmergencyRestore() {
  if (gScreenIsTerminal && gResetLength > 0) {
    ssize_t ignored = write(STDOUT_FILENO, gResetBytes, gResetLength);
    (void)ignored;
  }
  if (gHaveModes) tcsetattr(STDIN_FILENO, TCSANOW, &gStartModes);
}

int FatalIndex(int signal) {
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    if (kFatalSignals[i] == signal) return static_cast<int>(i);
  }
  return 0;
}

// Gives the terminal back, then hands the signal to whoever had it before
// (the default action, or a sanitizer). A fault repeats when the handler
// returns; a sent signal is raised again.
void FatalSignal(int signal, siginfo_t* info, void*) {
  const int saved = errno;
  EmergencyRestore();
  PosixSetSignal(signal, &gPreviousFatal[FatalIndex(signal)]);
  const bool fault = signal != SIGABRT && signal != SIGQUIT && info != nullptr && info->si_code > 0;
  if (!fault) raise(signal);
  errno = saved;
}

// Ctrl-Z: normal modes while stopped, key mode and a full redraw after.
void StopSignal(int) {
  const int saved = errno;
  EmergencyRestore();
  PosixSetSignalHandler(SIGTSTP, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Continued.
  sigprocmask(SIG_BLOCK, &stop, nullptr);
  struct sigaction again {};
  again.sa_handler = StopSignal;
  sigemptyset(&again.sa_mask);
  PosixSetSignal(SIGTSTP, &again);
  if (gHaveModes && gInKeyMode) tcsetattr(STDIN_FILENO, TCSANOW, &gKeyModes);
  gRedrawRequested = 1;
  errno = saved;
}

void InstallHandlers() {
  for (size_t i = 0; i < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++i) {
    struct sigaction action {};
    action.sa_sigaction = FatalSignal;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    PosixSetSignal(kFatalSignals[i], &action, &gPreviousFatal[i]);
  }
  struct sigaction stop {};
  sigaction(SIGTSTP, nullptr, &stop);
  if (stop.sa_handler == SIG_IGN) return;  // no job control here
  stop.sa_handler = StopSignal;
  stop.sa_flags = 0;
  sigemptyset(&stop.sa_mask);
  PosixSetSignal(SIGTSTP, &stop);
}

void RestoreAtExit() {
  HostTerminalNormal();
}

}  // namespace

void HostStartKeyboard(bool screenIsTerminal) {
  gScreenIsTerminal = screenIsTerminal;
  if (isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &gStartModes) == 0) {
    gHaveModes = true;
    gKeyModes = gStartModes;
    gKeyModes.c_lflag &= ~(ICANON | ECHO | ECHONL | IEXTEN);
    gKeyModes.c_lflag |= ISIG;
    gKeyModes.c_iflag &= ~(ICRNL | INLCR | IGNCR);  // Enter reads as 13
    gKeyModes.c_cc[VMIN] = 0;
    gKeyModes.c_cc[VTIME] = 0;
    HostTerminalKeys();
    std::atexit(RestoreAtExit);
  }
  if (gHaveModes || screenIsTerminal) InstallHandlers();
}

bool HostKeyboardActive() {
  return gHaveModes && gInKeyMode;
}

void HostTerminalNormal() {
  if (!gHaveModes || !gInKeyMode) return;
  gInKeyMode = 0;
  SetModes(gStartModes);
}

void HostTerminalKeys() {
  if (!gHaveModes || gInKeyMode) return;
  SetModes(gKeyModes);
  gInKeyMode = 1;
}

void HostTerminalGiveBack() {
  HostTerminalNormal();
  gHaveModes = false;
}

bool HostTakeRedrawRequest() {
  if (!gRedrawRequested) return false;
  gRedrawRequested = 0;
  return true;
}

void PosixSetEmergencyReset(const std::string& bytes) {
  gResetLength = bytes.size() < sizeof gResetBytes ? bytes.size() : 0;
  for (size_t i = 0; i < gResetLength; ++i) gResetBytes[i] = bytes[i];
}

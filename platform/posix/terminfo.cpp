// terminfo.cpp: the terminal description, and the escape sequences built
// from it. The only file that includes term.h, whose capability macros
// would clash with ordinary names elsewhere.
#include <curses.h>
#include <term.h>

#include <string>

#include "platform/posix/posixhost.h"

namespace {

bool gReady = false;
std::string* gOutput = nullptr;

int PutByte(int c) {
  gOutput->push_back(static_cast<char>(c));
  return c;
}

// A string capability, or nullptr when the terminal lacks it.
const char* Capability(const char* name) {
  char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// Expands padding through tputs into plain bytes.
std::string Expand(const char* sequence) {
  std::string bytes;
  if (sequence == nullptr) return bytes;
  gOutput = &bytes;
  tputs(sequence, 1, PutByte);
  gOutput = nullptr;
  return bytes;
}

std::string WithParameters(const char* name, int first, int second) {
  if (!gReady) return std::string();
  const char* sequence = Capability(name);
  if (sequence == nullptr) return std::string();
  return Expand(tiparm(sequence, first, second));
}

}  // namespace

int PosixTermSetup(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return -1;
  gReady = true;
  if (Capability("cup") == nullptr) return -1;
  const int colours = tigetnum("colors");
  return colours > 0 ? colours : 0;
}

std::string PosixTermCursorTo(int row, int column) {
  return WithParameters("cup", row, column);
}
std::string PosixTermForeground(int ansiColour) {
  return WithParameters("setaf", ansiColour, 0);
}
std::string PosixTermBackground(int ansiColour) {
  return WithParameters("setab", ansiColour, 0);
}

std::string PosixTermCapability(const char* name) {
  return gReady ? Expand(Capability(name)) : std::string();
}

bool PosixTermFlag(const char* name) {
  return gReady && tigetflag(name) > 0;
}

void PosixTermRelease() {
  if (!gReady) return;
  del_curterm(cur_term);
  gReady = false;
}

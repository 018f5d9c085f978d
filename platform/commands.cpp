// commands.cpp: the run of a command through the interpreter, the same on
// every host: the screen brought up to date, the terminal in its normal
// modes while the command runs, and the whole screen drawn again after it,
// since the command may have written over it.
#include <cstdio>
#include <string>

#include "platform/dosservices.h"
#include "platform/host.h"

int DosRunCommand(const std::string& interpreter, const std::string& command, int& exitStatus) {
  CheckBreak();
  if (interpreter.empty()) return 2;
  PresentScreen();
  HostTerminalNormal();
  std::fflush(nullptr);
  const int error = HostRunInterpreter(interpreter, command, exitStatus);
  HostTerminalKeys();
  RedrawScreen();
  PresentScreen();
  CheckBreak();
  return error;
}

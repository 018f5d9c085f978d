// testcommands.h: a command run to its end, as the tests of both hosts run
// one: started, then waited for until it has ended, whatever breaks come.
#pragma once

#include <string>

#include "platform/dosservices.h"

inline int RunToItsEnd(const std::string& interpreter, const std::string& command,
                       int& exitStatus) {
  int result = DosStartCommand(interpreter, command);
  if (result != 0) return result;
  while ((result = DosWaitCommand(exitStatus)) == kDosCommandRunning) {
  }
  return result;
}

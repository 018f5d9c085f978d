// runerror.cpp: the calls that raise a run-time error. They are never
// inlined, so that their return address is the place of the failing call.
#include "config/runerror.h"

#include "platform/dosservices.h"

__attribute__((noinline)) void RunError(int code) {
  DosRaiseRunError(code, __builtin_return_address(0));
}

__attribute__((noinline)) void CheckIo(int code) {
  if (code != 0) DosRaiseRunError(code, __builtin_return_address(0));
}

__attribute__((noinline)) void CheckIo(int code, const std::string& file) {
  if (code != 0) DosRaiseRunError(code, __builtin_return_address(0), file);
}

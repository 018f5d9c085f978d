// errors.cpp: turns Windows error numbers into the program's error codes.
#include "platform/win32/errorcodes.h"

namespace {

constexpr unsigned long kFirstCritical = 19;  // ERROR_WRITE_PROTECT
constexpr unsigned long kLastCritical = 31;   // ERROR_GEN_FAILURE
constexpr int kFirstDeviceCode = 150;

constexpr unsigned long kHandleDiskFull = 39;  // ERROR_HANDLE_DISK_FULL
constexpr unsigned long kDiskFull = 112;       // ERROR_DISK_FULL
constexpr int kDiskFullCode = 101;

}  // namespace

int Win32ErrorCode(unsigned long error) {
  if (error >= kFirstCritical && error <= kLastCritical) {
    return kFirstDeviceCode + static_cast<int>(error - kFirstCritical);
  }
  if (error == kHandleDiskFull || error == kDiskFull) return kDiskFullCode;
  return static_cast<int>(error);
}

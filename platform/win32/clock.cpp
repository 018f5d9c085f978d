// clock.cpp: date, time and the pause.
#include <cstdint>

#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

DosDate DosGetDate() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DosDate{now.wYear, now.wMonth, now.wDay, now.wDayOfWeek};
}

DosTime DosGetTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DosTime{now.wHour, now.wMinute, now.wSecond,
                 static_cast<uint16_t>(now.wMilliseconds / 10)};
}

// A break ends the pause at once.
void HostPause(uint32_t microseconds) {
  WaitForSingleObject(Win32BreakEvent(), (microseconds + 999) / 1000);
}

uint64_t HostMilliseconds() {
  return GetTickCount64();
}

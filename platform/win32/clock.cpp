// clock.cpp: date, time and the pause.
#include <cstdint>

#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

void HostLocalTime(DosDate& date, DosTime& time) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  date = DosDate{now.wYear, now.wMonth, now.wDay, now.wDayOfWeek};
  time =
      DosTime{now.wHour, now.wMinute, now.wSecond, static_cast<uint16_t>(now.wMilliseconds / 10)};
}

// A break ends the pause at once.
void HostPause(uint32_t microseconds) {
  WaitForSingleObject(Win32BreakEvent(), (microseconds + 999) / 1000);
}

uint64_t HostMilliseconds() {
  return GetTickCount64();
}

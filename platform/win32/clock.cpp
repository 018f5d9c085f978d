// clock.cpp: date, time and pauses.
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

// Without a console nobody watches the screen, so there is nothing to wait
// for. A break ends the pause at once.
void DosWait(uint32_t microseconds) {
  HostCheckBreak();
  Win32Present();
  if (!Win32RendererActive()) return;
  WaitForSingleObject(Win32BreakEvent(), (microseconds + 999) / 1000);
  HostCheckBreak();
}

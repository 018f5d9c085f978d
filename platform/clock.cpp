// clock.cpp: the date and the time of day, from the host's clock.
#include "platform/dosservices.h"
#include "platform/host.h"

DosDate DosGetDate() {
  DosDate date{};
  DosTime time{};
  HostLocalTime(date, time);
  return date;
}

DosTime DosGetTime() {
  DosDate date{};
  DosTime time{};
  HostLocalTime(date, time);
  return time;
}

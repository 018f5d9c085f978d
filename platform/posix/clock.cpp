// clock.cpp: date, time and the pause.
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"

namespace {

// Takes the calendar date and time from the realtime clock, but pauses and millisecond counts from
// the monotonic one, which setting the system time does not move.
constexpr int64_t kNanoseconds = 1000000000;

}  // namespace

void HostLocalTime(DosDate& date, DosTime& time) {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  date =
      DosDate{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
              static_cast<uint16_t>(local.tm_mday), static_cast<uint16_t>(local.tm_wday)};
  // Nanoseconds are cut, not rounded, to hundredths from 0 to 99: 987654321 gives 98.
  time =
      DosTime{static_cast<uint16_t>(local.tm_hour), static_cast<uint16_t>(local.tm_min),
              static_cast<uint16_t>(local.tm_sec), static_cast<uint16_t>(now.tv_nsec / 10000000)};
}

// PosixPoll ends the process when a break arrives meanwhile; while the
// program takes the breaks itself, the pause ends at once.
void HostPause(uint32_t microseconds) {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The end is fixed once, so waits cut short by signals don't lengthen the pause; in 32 bits the
  // product would wrap above about 4.29 seconds.
  const int64_t end = now.tv_sec * kNanoseconds + now.tv_nsec + int64_t{microseconds} * 1000;
  for (;;) {
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t left = end - (now.tv_sec * kNanoseconds + now.tv_nsec);
    if (left <= 0) return;
    const struct timespec pause {
      static_cast<time_t>(left / kNanoseconds), static_cast<long>(left % kNanoseconds)
    };
    // EINTR without a counted break waits again for the time left; another error gives up instead
    // of spinning.
    if (PosixPoll(nullptr, 0, &pause) < 0 && (errno != EINTR || gPosixBreaks != 0)) return;
  }
}

// The starting point is arbitrary, so only differences between two calls mean anything.
uint64_t HostMilliseconds() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec / 1000000);
}

// arealock.cpp: the lock of the area a run works on, for every host. A run
// holds one lock at a time.
#include <cstdint>
#include <string>

#include "platform/dosservices.h"
#include "platform/host.h"

namespace {

bool gLocked = false;
HostLock gLock = 0;

}  // namespace

int DosLockArea(const std::string& dir) {
  DosUnlockArea();
  HostLock lock = 0;
  const int code = HostLockDirectory(dir, lock);
  if (code == kDosAreaLocked) return code;
  // A directory that cannot be locked is worked all the same; the search
  // tells whether it is there.
  if (code != 0) return 0;
  gLock = lock;
  gLocked = true;
  return 0;
}

void DosUnlockArea() {
  if (!gLocked) return;
  HostUnlockDirectory(gLock);
  gLocked = false;
}

int DosLockAreaWaiting(const std::string& dir, int seconds) {
  const uint64_t deadline = HostMilliseconds() + static_cast<uint64_t>(seconds) * 1000;
  for (;;) {
    const int code = DosLockArea(dir);
    if (code != kDosAreaLocked || DosBreakPending() || HostMilliseconds() >= deadline) return code;
    // The other run lets go when it leaves the area; a tenth of a second
    // is soon enough to follow it.
    HostPause(100000);
  }
}

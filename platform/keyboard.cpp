// keyboard.cpp: the keys that wait to be read, and the pauses: what the
// program does while it waits for the operator. The host decodes what its
// terminal or console sends into key codes; the screen is brought up to date
// before every read and pause, and before a poll unless it was a moment ago.
#include <cstdint>
#include <deque>

#include "platform/dosservices.h"
#include "platform/host.h"

namespace {

std::deque<uint8_t> gKeys;

}  // namespace

void QueueKey(uint8_t code) {
  gKeys.push_back(code);
}

bool DosKeyPressed() {
  CheckBreak();
  PresentScreenSoon();
  if (!HostKeyboardActive()) return false;
  if (gKeys.empty()) HostReadKeys(false);
  return !gKeys.empty();
}

// Waits for a key. Without a keyboard there is none to wait for, and while
// a break waits for the program to end the run nobody waits for one: 0.
uint8_t DosReadKey() {
  CheckBreak();
  PresentScreen();
  while (gKeys.empty()) {
    if (DosBreakPending() || !HostKeyboardActive() || !HostReadKeys(true)) return 0;
    CheckBreak();
  }
  const uint8_t key = gKeys.front();
  gKeys.pop_front();
  return key;
}

// Without a terminal nobody watches the screen, so there is nothing to wait for.
void DosWait(uint32_t microseconds) {
  CheckBreak();
  PresentScreen();
  if (!ScreenShown()) return;
  // A full redraw that falls due meanwhile is made when it is due.
  for (;;) {
    const int64_t due = FullRedrawDueIn();
    if (due < 0 || uint64_t(due) * 1000 >= microseconds) break;
    HostPause(static_cast<uint32_t>(due) * 1000);
    microseconds -= static_cast<uint32_t>(due) * 1000;
    CheckBreak();
    if (DosBreakPending()) return;
    PresentScreen();
  }
  HostPause(microseconds);
  CheckBreak();
}

// keyboard.cpp: keys from the console on standard input. A key with a
// character is that character in code page 437; a key without one (cursor
// and function keys, Alt with a key) is an extended key: 0, then its scan
// code as the PC keyboard gives it.
#include <cstdint>
#include <string>

#include "platform/win32/win32host.h"

namespace {

constexpr uint8_t kEscape = 27;
constexpr uint8_t kCtrlAtScan = 3;
constexpr DWORD kAltOnly = LEFT_ALT_PRESSED;  // right Alt with Ctrl is AltGr
constexpr DWORD kCtrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;

bool IsModifier(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
      return true;
    default:
      return false;
  }
}

// The second code of an extended key. F11 and F12 came after the codes of
// the first keyboards and got codes of their own.
uint8_t ScanCode(const KEY_EVENT_RECORD& key) {
  if (key.wVirtualKeyCode == VK_F11) return 133;
  if (key.wVirtualKeyCode == VK_F12) return 134;
  return static_cast<uint8_t>(key.wVirtualScanCode);
}

void Decode(const KEY_EVENT_RECORD& key) {
  if (!key.bKeyDown || IsModifier(key.wVirtualKeyCode)) return;
  std::string codes;
  const wchar_t character = key.uChar.UnicodeChar;
  const bool alt = (key.dwControlKeyState & kAltOnly) != 0 && (key.dwControlKeyState & kCtrl) == 0;
  const bool ctrl = (key.dwControlKeyState & kCtrl) != 0;
  if (key.wVirtualKeyCode == VK_ESCAPE) {
    codes = std::string(1, static_cast<char>(kEscape));  // some consoles give Esc no character
  } else if (ctrl && !alt && (key.wVirtualKeyCode == VK_SPACE || key.wVirtualKeyCode == '2') &&
             (character == 0 || character == L' ')) {
    codes = {'\0', static_cast<char>(kCtrlAtScan)};  // Ctrl-Space, Ctrl-@: NUL, as on DOS
  } else if (character != 0 && !alt) {
    Win32ToCodePage(std::wstring(1, character), codes);
  } else {
    codes = {'\0', static_cast<char>(ScanCode(key))};
  }
  for (WORD i = 0; i < (key.wRepeatCount > 0 ? key.wRepeatCount : 1); ++i) {
    for (char c : codes) QueueKey(static_cast<uint8_t>(c));
  }
}

// Takes every event that has arrived.
void Gather() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD waiting = 0;
  while (GetNumberOfConsoleInputEvents(input, &waiting) && waiting > 0) {
    INPUT_RECORD events[16];
    DWORD got = 0;
    if (!ReadConsoleInputW(input, events, waiting < 16 ? waiting : 16, &got) || got == 0) return;
    for (DWORD i = 0; i < got; ++i) {
      if (events[i].EventType == KEY_EVENT) Decode(events[i].Event.KeyEvent);
    }
  }
}

}  // namespace

// The poll waits on the console's input without waiting time rather than
// only counting its events: wine's console on a terminal switches the
// terminal to single keys only for a program that waits on its input, and
// every command it starts switches it back.
bool HostReadKeys(bool wait) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!wait) {
    if (WaitForSingleObject(input, 0) == WAIT_OBJECT_0) Gather();
    return true;
  }
  HANDLE waitFor[2] = {input, Win32BreakEvent()};
  if (WaitForMultipleObjects(2, waitFor, FALSE, INFINITE) == WAIT_FAILED) return false;
  CheckBreak();
  Gather();
  return true;
}

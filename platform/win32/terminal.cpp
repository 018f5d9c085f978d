// terminal.cpp: the console's modes. The program reads keys one by one
// without echo and draws in code page 437; commands and the time after the
// end get the modes that were found at start.
#include "platform/win32/win32host.h"

namespace {

constexpr UINT kCodePage = 437;
// No line editing, no echo; Ctrl-C stays a break for the control handler.
constexpr DWORD kKeyMode = ENABLE_PROCESSED_INPUT;

bool gScreenIsConsole = false;
bool gHaveInput = false;    // standard input is a console
bool gHaveConsole = false;  // either of them is
bool gInKeyMode = false;
DWORD gStartInputMode = 0;
UINT gStartOutputCodePage = 0;
UINT gStartInputCodePage = 0;

HANDLE Input() {
  return GetStdHandle(STD_INPUT_HANDLE);
}

}  // namespace

void Win32ConsoleStart() {
  DWORD mode = 0;
  gScreenIsConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  gHaveInput = GetConsoleMode(Input(), &gStartInputMode) != 0;
  gHaveConsole = gScreenIsConsole || gHaveInput;
  if (gHaveConsole) {
    gStartOutputCodePage = GetConsoleOutputCP();
    gStartInputCodePage = GetConsoleCP();
  }
  Win32ConsoleKeys();
}

bool Win32ScreenIsConsole() {
  return gScreenIsConsole;
}

bool Win32KeyboardActive() {
  return gHaveInput && gInKeyMode;
}

void Win32ConsoleNormal() {
  if (!gHaveConsole || !gInKeyMode) return;
  gInKeyMode = false;
  if (gHaveInput) SetConsoleMode(Input(), gStartInputMode);
  if (gStartOutputCodePage != 0) SetConsoleOutputCP(gStartOutputCodePage);
  if (gStartInputCodePage != 0) SetConsoleCP(gStartInputCodePage);
}

void Win32ConsoleKeys() {
  if (!gHaveConsole || gInKeyMode) return;
  SetConsoleOutputCP(kCodePage);
  SetConsoleCP(kCodePage);
  if (gHaveInput) SetConsoleMode(Input(), kKeyMode);
  gInKeyMode = true;
}

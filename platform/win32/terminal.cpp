// terminal.cpp: the console's modes. The program reads keys one by one
// without echo and draws in code page 437; commands and the time after the
// end get the modes that were found at start.
#include "platform/win32/win32host.h"

namespace {

constexpr UINT kCodePage = 437;
// No line editing, no echo; Ctrl-C stays a break for the control handler.
constexpr DWORD kKeyMode = ENABLE_PROCESSED_INPUT;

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

// The console modes concern standard output too: its code page.
void HostStartKeyboard(bool) {
  DWORD mode = 0;
  const bool screenIsConsole = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  gHaveInput = GetConsoleMode(Input(), &gStartInputMode) != 0;
  gHaveConsole = screenIsConsole || gHaveInput;
  if (gHaveConsole) {
    gStartOutputCodePage = GetConsoleOutputCP();
    gStartInputCodePage = GetConsoleCP();
  }
  HostTerminalKeys();
}

bool HostKeyboardActive() {
  return gHaveInput && gInKeyMode;
}

void HostTerminalNormal() {
  if (!gHaveConsole || !gInKeyMode) return;
  gInKeyMode = false;
  if (gHaveInput) SetConsoleMode(Input(), gStartInputMode);
  if (gStartOutputCodePage != 0) SetConsoleOutputCP(gStartOutputCodePage);
  if (gStartInputCodePage != 0) SetConsoleCP(gStartInputCodePage);
}

void HostTerminalKeys() {
  if (!gHaveConsole || gInKeyMode) return;
  SetConsoleOutputCP(kCodePage);
  SetConsoleCP(kCodePage);
  if (gHaveInput) SetConsoleMode(Input(), kKeyMode);
  gInKeyMode = true;
}

void HostTerminalGiveBack() {
  HostTerminalNormal();
  gHaveConsole = false;
  gHaveInput = false;
}

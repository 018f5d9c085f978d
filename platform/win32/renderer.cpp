// renderer.cpp: the console's side of drawing the screen. The screen
// occupies the 80 x 25 cells at the top left of the console's window as it
// was at start; the changed runs go straight into the console's own cells.
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

namespace {

// The console has no blinking; the blink bit would turn into a light
// background there, so it is left out.
constexpr uint8_t kColourBits = 0x7F;

COORD gOrigin{0, 0};

HANDLE Output() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

void DrawRun(const ScreenRun& run) {
  CHAR_INFO cells[kScreenColumns];
  for (int i = 0; i < run.Count; ++i) {
    cells[i].Char.UnicodeChar = static_cast<wchar_t>(ScreenGlyph(run.Cells[i * 2]));
    cells[i].Attributes = static_cast<WORD>(run.Cells[i * 2 + 1] & kColourBits);
  }
  const SHORT left = static_cast<SHORT>(gOrigin.X + run.Column);
  const SHORT top = static_cast<SHORT>(gOrigin.Y + run.Row);
  SMALL_RECT target{left, top, static_cast<SHORT>(left + run.Count - 1), top};
  WriteConsoleOutputW(Output(), cells, COORD{static_cast<SHORT>(run.Count), 1}, COORD{0, 0},
                      &target);
}

// Writes the bytes to standard output as they are, whatever it is.
void WriteOutput(const std::string& bytes) {
  HANDLE output = Output();
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(output, data, static_cast<DWORD>(left), &written, nullptr) || written == 0) {
      return;  // the reader is gone; nothing to be done
    }
    data += written;
    left -= written;
  }
}

}  // namespace

// The characters of the console's code page 437.
void HostCodePageChars(char32_t (&chars)[256]) {
  for (int c = 0; c < 256; ++c) {
    const std::wstring wide = Win32FromCodePage(std::string(1, static_cast<char>(c)));
    chars[c] = wide.size() == 1 ? static_cast<char32_t>(wide[0]) : U'?';
  }
}

// A console always has its 16 colours.
HostScreen HostOpenScreen() {
  HostScreen screen;
  DWORD mode = 0;
  if (!GetConsoleMode(Output(), &mode)) return screen;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(Output(), &info)) return screen;
  gOrigin = COORD{info.srWindow.Left, info.srWindow.Top};
  // The screen must fit into the console's buffer, which may only grow.
  const SHORT width = static_cast<SHORT>(gOrigin.X + kScreenColumns);
  const SHORT height = static_cast<SHORT>(gOrigin.Y + kScreenRows);
  if (info.dwSize.X < width || info.dwSize.Y < height) {
    SetConsoleScreenBufferSize(Output(), COORD{info.dwSize.X < width ? width : info.dwSize.X,
                                               info.dwSize.Y < height ? height : info.dwSize.Y});
  }
  screen.Shown = true;
  return screen;
}

// A console keeps no attributes to reset (see HostResetAttributes).
void HostDrawScreen(const std::vector<ScreenRun>& runs, int cursorColumn, int cursorRow, bool) {
  for (const ScreenRun& run : runs) DrawRun(run);
  SetConsoleCursorPosition(Output(), COORD{static_cast<SHORT>(gOrigin.X + cursorColumn),
                                           static_cast<SHORT>(gOrigin.Y + cursorRow)});
}

// A console keeps no attribute of the program's between two draws: each
// cell is written with its own.
void HostResetAttributes() {}

// A console shows what it was given until the program draws again.
bool HostTakeRedrawRequest() {
  return false;
}

void HostCloseScreen() {}

// A console takes the text as UTF-16, whatever its code page.
void HostWriteText(const std::string& utf8, bool toErrors) {
  HANDLE output = GetStdHandle(toErrors ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == nullptr || output == INVALID_HANDLE_VALUE || !GetConsoleMode(output, &mode)) {
    if (toErrors) {
      DWORD written = 0;
      WriteFile(output, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    } else {
      WriteOutput(utf8);
    }
    return;
  }
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (size <= 0) return;
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  DWORD written = 0;
  WriteConsoleW(output, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
}

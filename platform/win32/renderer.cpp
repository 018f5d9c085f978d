// renderer.cpp: brings the cell buffer to the console. The screen occupies
// the 80 x 25 cells at the top left of the console's window as it was at
// start. A front buffer keeps what the console shows; a present writes only
// the runs of cells that differ, straight into the console's own cells.
// Without a console the last screen is printed as text at the end.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

namespace {

// The console has no blinking; the blink bit would turn into a light
// background there, so it is left out.
constexpr uint8_t kColourBits = 0x7F;

bool gActive = false;
COORD gOrigin{0, 0};
std::array<uint8_t, kScreenBytes> gFront{};
bool gFrontValid = false;  // false: the console's content is unknown
int gShownColumn = 0;      // where the console cursor was left; 0 unknown
int gShownRow = 0;

// What each code page 437 byte shows: UTF-16 for the console, UTF-8 for the
// print.
struct GlyphTable {
  wchar_t Wide[256];
  std::string Utf8[256];
  GlyphTable() {
    for (int c = 0; c < 256; ++c) {
      char32_t glyph;
      if (c < 0x20) {
        glyph = kCp437ControlGlyphs[c];
      } else if (c == 0x7F) {
        glyph = kCp437DeleteGlyph;
      } else {
        const std::wstring wide = Win32Wide(std::string(1, static_cast<char>(c)));
        glyph = wide.size() == 1 ? static_cast<char32_t>(wide[0]) : U'?';
      }
      Wide[c] = static_cast<wchar_t>(glyph);
      Utf8[c] = Utf8Of(glyph);
    }
  }
};

const GlyphTable& Glyphs() {
  static const GlyphTable table;
  return table;
}

HANDLE Output() {
  return GetStdHandle(STD_OUTPUT_HANDLE);
}

// Writes the cells [first, last] of a row into the console.
void DrawRun(const uint8_t* cells, int row, int first, int last) {
  CHAR_INFO run[kScreenColumns];
  for (int column = first; column <= last; ++column) {
    const uint8_t* cell = cells + (row * kScreenColumns + column) * 2;
    run[column - first].Char.UnicodeChar = Glyphs().Wide[cell[0]];
    run[column - first].Attributes = static_cast<WORD>(cell[1] & kColourBits);
  }
  const SHORT left = static_cast<SHORT>(gOrigin.X + first);
  const SHORT top = static_cast<SHORT>(gOrigin.Y + row);
  SMALL_RECT target{left, top, static_cast<SHORT>(gOrigin.X + last), top};
  WriteConsoleOutputW(Output(), run, COORD{static_cast<SHORT>(last - first + 1), 1}, COORD{0, 0},
                      &target);
}

// Draws every row whose cells changed; returns whether anything was drawn.
bool DrawChangedCells() {
  const uint8_t* cells = DosScreenBuffer(DosVideoMode());
  bool drawn = false;
  for (int row = 0; row < kScreenRows; ++row) {
    int first = -1;
    int last = -1;
    for (int column = 0; column < kScreenColumns; ++column) {
      const int i = (row * kScreenColumns + column) * 2;
      if (gFrontValid && gFront[i] == cells[i] && gFront[i + 1] == cells[i + 1]) continue;
      if (first < 0) first = column;
      last = column;
    }
    if (first < 0) continue;
    DrawRun(cells, row, first, last);
    drawn = true;
  }
  std::copy(cells, cells + kScreenBytes, gFront.begin());
  gFrontValid = true;
  return drawn;
}

void WriteOut(const std::string& bytes) {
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

void Win32RendererStart() {
  Glyphs();  // built now, so that it outlives the end-of-process print
  if (!Win32ScreenIsConsole()) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(Output(), &info)) return;
  gOrigin = COORD{info.srWindow.Left, info.srWindow.Top};
  // The screen must fit into the console's buffer, which may only grow.
  const SHORT width = static_cast<SHORT>(gOrigin.X + kScreenColumns);
  const SHORT height = static_cast<SHORT>(gOrigin.Y + kScreenRows);
  if (info.dwSize.X < width || info.dwSize.Y < height) {
    SetConsoleScreenBufferSize(Output(), COORD{info.dwSize.X < width ? width : info.dwSize.X,
                                               info.dwSize.Y < height ? height : info.dwSize.Y});
  }
  gActive = true;
}

bool Win32RendererActive() {
  return gActive;
}

int DosVideoMode() {
  return 3;  // a console always has its 16 colours
}

void Win32RedrawAll() {
  gFrontValid = false;
  gShownColumn = gShownRow = 0;
}

void Win32Present() {
  if (!gActive) return;
  const bool drawn = DrawChangedCells();
  if (drawn || gShownColumn != DosWhereX() || gShownRow != DosWhereY()) {
    gShownColumn = DosWhereX();
    gShownRow = DosWhereY();
    SetConsoleCursorPosition(Output(), COORD{static_cast<SHORT>(gOrigin.X + gShownColumn - 1),
                                             static_cast<SHORT>(gOrigin.Y + gShownRow - 1)});
  }
}

void HostFinishScreen() {
  if (gActive) {
    Win32Present();
    Win32ConsoleNormal();
    gActive = false;
    return;
  }
  Win32ConsoleNormal();
  std::fflush(stdout);
  const uint8_t* cells = DosScreenBuffer(DosVideoMode());
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    for (int column = 0; column < kScreenColumns; ++column) {
      line += Glyphs().Utf8[cells[(row * kScreenColumns + column) * 2]];
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  WriteOut(text);
}

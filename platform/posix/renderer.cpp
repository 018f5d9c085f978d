// renderer.cpp: brings the cell buffer to the terminal. A front buffer keeps
// what the terminal shows; a present sends only the cells that differ, in one
// write. Without a terminal the last screen is printed as text at the end.
#include <iconv.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"

namespace {

constexpr int kCells = kScreenColumns * kScreenRows;

// DOS colour numbers (black, blue, green, cyan, red, magenta, brown, grey) in
// the terminal's order.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

bool gActive = false;
int gVideoMode = 3;
std::array<uint8_t, kScreenBytes> gFront{};
bool gFrontValid = false;  // false: the terminal's content is unknown
int gShownColumn = 0;      // where the terminal cursor was left; 0 unknown
int gShownRow = 0;
bool gSkipLastCell = false;  // drawing it would scroll the terminal
std::string gAttributeSequence[256];
std::string gReset;

// Converts one code page 437 byte; "?" when the host cannot convert.
std::string Convert(iconv_t converter, uint8_t character) {
  if (converter == reinterpret_cast<iconv_t>(-1))
    return character < 0x80 ? std::string(1, character) : "?";
  char in[1] = {static_cast<char>(character)};
  char out[8];
  char* inPointer = in;
  char* outPointer = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) {
    return "?";
  }
  return std::string(out, static_cast<size_t>(outPointer - out));
}

struct GlyphTable {
  std::string Glyph[256];
  GlyphTable() {
    iconv_t converter = iconv_open("UTF-8", "CP437");
    for (int c = 0; c < 256; ++c) {
      if (c < 0x20) {
        Glyph[c] = Utf8Of(kCp437ControlGlyphs[c]);
      } else if (c == 0x7F) {
        Glyph[c] = Utf8Of(kCp437DeleteGlyph);
      } else {
        Glyph[c] = Convert(converter, static_cast<uint8_t>(c));
      }
    }
    if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
  }
};

// The sequence that makes the terminal draw in a DOS attribute.
std::string AttributeSequence(uint8_t attribute, int colours) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sequence = PosixTermCapability("sgr0");
  if (colours >= 16) {
    sequence += PosixTermForeground(kAnsiColour[foreground & 7] + (foreground & 8));
  } else {
    if (foreground & 8) sequence += PosixTermCapability("bold");
    if (colours >= 8) sequence += PosixTermForeground(kAnsiColour[foreground & 7]);
  }
  if (colours >= 8) {
    sequence += PosixTermBackground(kAnsiColour[background]);
  } else if (background == 7) {
    sequence += PosixTermCapability("rev");  // a light background on a screen without colours
  }
  if (attribute & 0x80) sequence += PosixTermCapability("blink");
  return sequence;
}

void WriteOut(const std::string& bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = write(STDOUT_FILENO, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the terminal is gone; nothing to be done
    data += written;
    left -= static_cast<size_t>(written);
  }
}

// Appends the changed cells (all of them when the terminal's content is
// unknown). Returns whether anything was drawn.
bool DrawCells(std::string& out) {
  const uint8_t* cells = DosScreenBuffer(gVideoMode);
  int row = -1;
  int column = -1;
  int attribute = -1;
  for (int i = 0; i < kCells; ++i) {
    const uint8_t character = cells[i * 2];
    const uint8_t cellAttribute = cells[i * 2 + 1];
    if (gFrontValid && gFront[i * 2] == character && gFront[i * 2 + 1] == cellAttribute) continue;
    if (i == kCells - 1 && gSkipLastCell) continue;
    if (row != i / kScreenColumns || column != i % kScreenColumns) {
      row = i / kScreenColumns;
      column = i % kScreenColumns;
      out += PosixTermCursorTo(row, column);
    }
    if (attribute != cellAttribute) {
      attribute = cellAttribute;
      out += gAttributeSequence[cellAttribute];
    }
    out += PosixGlyph(character);
    gFront[i * 2] = character;
    gFront[i * 2 + 1] = cellAttribute;
    if (++column == kScreenColumns) row = -1;  // the terminal may wrap or not
  }
  gFrontValid = true;
  if (attribute < 0) return false;
  out += gReset;
  return true;
}

}  // namespace

const std::string& PosixGlyph(uint8_t character) {
  static const GlyphTable table;
  return table.Glyph[character];
}

void PosixRendererStart(bool screenIsTerminal) {
  PosixGlyph(0);  // built now, so that it outlives the end-of-process print
  if (!screenIsTerminal) return;
  const int colours = PosixTermSetup(STDOUT_FILENO);
  if (colours < 0) return;  // cannot address the cursor: treated as no terminal
  gActive = true;
  gVideoMode = colours < 8 ? 7 : 3;
  // A terminal that wraps at once after the last column scrolls when the
  // bottom-right cell is written.
  gSkipLastCell = PosixTermFlag("am") && !PosixTermFlag("xenl");
  for (int attribute = 0; attribute < 256; ++attribute) {
    gAttributeSequence[attribute] = AttributeSequence(static_cast<uint8_t>(attribute), colours);
  }
  gReset = PosixTermCapability("sgr0") + PosixTermCapability("op");
  PosixSetEmergencyReset(gReset);
}

bool PosixRendererActive() {
  return gActive;
}

int DosVideoMode() {
  return gVideoMode;
}

void PosixRedrawAll() {
  gFrontValid = false;
}

void PosixPresent() {
  if (!gActive) return;
  if (PosixTakeRedrawRequest()) gFrontValid = false;
  std::string out;
  const bool drawn = DrawCells(out);
  if (drawn || gShownColumn != DosWhereX() || gShownRow != DosWhereY()) {
    gShownColumn = DosWhereX();
    gShownRow = DosWhereY();
    out += PosixTermCursorTo(gShownRow - 1, gShownColumn - 1);
  }
  if (!out.empty()) WriteOut(out);
}

void HostFinishScreen() {
  if (gActive) {
    PosixPresent();
    WriteOut(gReset);
    PosixTerminalNormal();
    PosixTermRelease();
    gActive = false;
    return;
  }
  PosixTerminalNormal();
  std::fflush(stdout);
  const uint8_t* cells = DosScreenBuffer(gVideoMode);
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    for (int column = 0; column < kScreenColumns; ++column) {
      line += PosixGlyph(cells[(row * kScreenColumns + column) * 2]);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  WriteOut(text);
}

// renderer.cpp: the terminal's side of drawing the screen: the terminal
// description decides whether standard output can show the cells, escape
// sequences draw the changed runs, and iconv turns code page 437 into
// characters.
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"

namespace {

// DOS colour numbers (black, blue, green, cyan, red, magenta, brown, grey) in
// the terminal's order.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string gAttributeSequence[256];
std::string gReset;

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

// One code page 437 byte as UTF-32; "?" when iconv cannot convert it.
char32_t Convert(iconv_t converter, uint8_t character) {
  char in[1] = {static_cast<char>(character)};
  unsigned char out[8];
  char* inPointer = in;
  char* outPointer = reinterpret_cast<char*>(out);
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1) ||
      sizeof out - outLeft != 4) {
    return U'?';
  }
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

}  // namespace

void HostCodePageChars(char32_t (&chars)[256]) {
  iconv_t converter = iconv_open("UTF-32LE", "CP437");
  const bool open = converter != reinterpret_cast<iconv_t>(-1);
  for (int c = 0; c < 256; ++c) {
    if (open) {
      chars[c] = Convert(converter, static_cast<uint8_t>(c));
    } else {
      chars[c] = c < 0x80 ? static_cast<char32_t>(c) : U'?';
    }
  }
  if (open) iconv_close(converter);
}

HostScreen HostOpenScreen() {
  HostScreen screen;
  if (isatty(STDOUT_FILENO) != 1) return screen;
  const int colours = PosixTermSetup(STDOUT_FILENO);
  if (colours < 0) return screen;  // cannot address the cursor: treated as no terminal
  screen.Shown = true;
  screen.VideoMode = colours < 8 ? 7 : 3;
  // A terminal that wraps at once after the last column scrolls when the
  // bottom-right cell is written.
  screen.SkipLastCell = PosixTermFlag("am") && !PosixTermFlag("xenl");
  for (int attribute = 0; attribute < 256; ++attribute) {
    gAttributeSequence[attribute] = AttributeSequence(static_cast<uint8_t>(attribute), colours);
  }
  gReset = PosixTermCapability("sgr0") + PosixTermCapability("op");
  PosixSetEmergencyReset(gReset);
  return screen;
}

// A terminal takes UTF-8 as it is, like a file or a pipe.
void HostWriteText(const std::string& utf8, bool toErrors) {
  const int fd = toErrors ? STDERR_FILENO : STDOUT_FILENO;
  const char* data = utf8.data();
  size_t left = utf8.size();
  while (left > 0) {
    const ssize_t written = write(fd, data, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the reader is gone; nothing to be done
    data += written;
    left -= static_cast<size_t>(written);
  }
}

// Everything goes out in one write: each run after a cursor move, the
// attribute sent where it changes, then the attributes reset and the cursor
// placed.
void HostDrawScreen(const std::vector<ScreenRun>& runs, int cursorColumn, int cursorRow) {
  std::string out;
  int attribute = -1;
  for (const ScreenRun& run : runs) {
    out += PosixTermCursorTo(run.Row, run.Column);
    for (int i = 0; i < run.Count; ++i) {
      const uint8_t cellAttribute = run.Cells[i * 2 + 1];
      if (attribute != cellAttribute) {
        attribute = cellAttribute;
        out += gAttributeSequence[cellAttribute];
      }
      out += ScreenGlyphUtf8(run.Cells[i * 2]);
    }
  }
  if (!runs.empty()) out += gReset;
  out += PosixTermCursorTo(cursorRow, cursorColumn);
  HostWriteText(out, false);
}

void HostCloseScreen() {
  HostWriteText(gReset, false);
  PosixTermRelease();
}

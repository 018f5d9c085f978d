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

// The parts an attribute is drawn with, from the terminal's description.
struct AttributeParts {
  int Colours = 0;
  std::string Normal;          // every attribute off (sgr0)
  std::string Foreground[16];  // the colour of a foreground, bright ones included
  std::string Background[8];
  std::string Bold;
  std::string Reverse;
  std::string Blink;
};

AttributeParts gParts;
std::string gReset;
// The attribute the terminal draws in now; -1 when that is not known (at the
// start, after a command, after a reset).
int gTerminalAttribute = -1;

// Whether the terminal shows the foreground's bright bit as bold, and a light
// background as reverse video: parts that only a reset takes away.
bool BrightAsBold() {
  return gParts.Colours < 16;
}
bool BackgroundAsReverse(uint8_t attribute) {
  return gParts.Colours < 8 && ((attribute >> 4) & 0x07) == 7;
}

// The sequence that draws in the attribute from a state where every
// attribute is off.
std::string WholeAttribute(uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string sequence = gParts.Normal;
  if (BrightAsBold() && (foreground & 8)) sequence += gParts.Bold;
  if (gParts.Colours >= 8) {
    sequence += gParts.Foreground[foreground];
    sequence += gParts.Background[background];
  } else if (BackgroundAsReverse(attribute)) {
    sequence += gParts.Reverse;
  }
  if (attribute & 0x80) sequence += gParts.Blink;
  return sequence;
}

// The sequence that turns the terminal's attribute `from` into `to`: only
// the parts that changed, unless a part must be switched off, which takes a
// reset and the whole attribute.
std::string AttributeChange(int from, uint8_t to) {
  if (from < 0) return WholeAttribute(to);
  const auto was = static_cast<uint8_t>(from);
  const bool boldOff = BrightAsBold() && (was & 0x08) && !(to & 0x08);
  const bool reverseOff = BackgroundAsReverse(was) && !BackgroundAsReverse(to);
  const bool blinkOff = (was & 0x80) && !(to & 0x80);
  if (boldOff || reverseOff || blinkOff) return WholeAttribute(to);
  std::string sequence;
  if (BrightAsBold() && !(was & 0x08) && (to & 0x08)) sequence += gParts.Bold;
  if (gParts.Colours >= 8) {
    const int foreground = to & 0x0F;
    const int background = (to >> 4) & 0x07;
    if (gParts.Foreground[was & 0x0F] != gParts.Foreground[foreground]) {
      sequence += gParts.Foreground[foreground];
    }
    if (((was >> 4) & 0x07) != background) sequence += gParts.Background[background];
  } else if (!BackgroundAsReverse(was) && BackgroundAsReverse(to)) {
    sequence += gParts.Reverse;
  }
  if (!(was & 0x80) && (to & 0x80)) sequence += gParts.Blink;
  return sequence;
}

void ReadAttributeParts(int colours) {
  gParts.Colours = colours;
  gParts.Normal = PosixTermCapability("sgr0");
  for (int foreground = 0; foreground < 16; ++foreground) {
    const int ansi = kAnsiColour[foreground & 7];
    gParts.Foreground[foreground] =
        PosixTermForeground(colours >= 16 ? ansi + (foreground & 8) : ansi);
  }
  for (int background = 0; background < 8; ++background) {
    gParts.Background[background] = PosixTermBackground(kAnsiColour[background]);
  }
  gParts.Bold = PosixTermCapability("bold");
  gParts.Reverse = PosixTermCapability("rev");
  gParts.Blink = PosixTermCapability("blink");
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
  ReadAttributeParts(colours);
  gTerminalAttribute = -1;
  gReset = PosixTermCapability("sgr0") + PosixTermCapability("op");
  // A stop (Ctrl-Z) or a fatal signal hands the terminal to the shell with
  // the cursor below the screen, so that what the shell prints starts on a
  // clean line.
  PosixSetEmergencyReset(gReset + PosixTermCursorTo(kScreenRows - 1, 0) + "\r\n");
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

// The cells of one run: each attribute sent where it changes, and only in
// the parts that changed.
void AppendCells(std::string& out, const uint8_t* cells, int count) {
  for (int i = 0; i < count; ++i) {
    const uint8_t attribute = cells[i * 2 + 1];
    if (gTerminalAttribute != attribute) {
      out += AttributeChange(gTerminalAttribute, attribute);
      gTerminalAttribute = attribute;
    }
    out += ScreenGlyphUtf8(cells[i * 2]);
  }
}

// Everything goes out in one write: each run after a cursor move, then the
// cursor placed. Two runs of one row with a few unchanged cells between
// them become one when sending those cells is shorter than moving the
// cursor over them. The terminal keeps drawing in the last attribute until
// the next draw, a reset, or a command.
void HostDrawScreen(const std::vector<ScreenRun>& runs, int cursorColumn, int cursorRow,
                    bool thenReset) {
  std::string out;
  int atRow = -1;
  int atColumn = -1;
  for (const ScreenRun& run : runs) {
    if (run.Row == atRow && run.Column > atColumn) {
      // The cells between the last run and this one follow the last run in
      // the buffer.
      const int gap = run.Column - atColumn;
      const int savedAttribute = gTerminalAttribute;
      std::string between;
      AppendCells(between, run.Cells - gap * 2, gap);
      const std::string move = PosixTermCursorTo(run.Row, run.Column);
      if (between.size() <= move.size()) {
        out += between;
      } else {
        gTerminalAttribute = savedAttribute;
        out += move;
      }
    } else {
      out += PosixTermCursorTo(run.Row, run.Column);
    }
    AppendCells(out, run.Cells, run.Count);
    atRow = run.Row;
    atColumn = run.Column + run.Count;
  }
  out += PosixTermCursorTo(cursorRow, cursorColumn);
  if (thenReset && gTerminalAttribute >= 0) {
    out += gReset;
    gTerminalAttribute = -1;
  }
  HostWriteText(out, false);
}

void HostResetAttributes() {
  if (gTerminalAttribute >= 0) HostWriteText(gReset, false);
  gTerminalAttribute = -1;
}

void HostCloseScreen() {
  HostWriteText(gReset, false);
  gTerminalAttribute = -1;
  // The terminal no longer shows the screen: a later stop leaves it alone.
  PosixSetEmergencyReset("");
  PosixTermRelease();
}

// renderer.cpp: brings the cell buffer to the terminal or console. A front
// buffer keeps what it shows; a present hands the host only the runs of
// cells that differ, and places the cursor. A command may write over the
// screen, so after one every cell is drawn again, but at most every quarter
// of a second: a pass of quick packers sends the cells that changed, and
// stray output still goes within 250 ms. Without a terminal nothing is
// drawn, and the last screen is printed as text at the end.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/host.h"

namespace {

constexpr int kCells = kScreenColumns * kScreenRows;

// 01h..1Fh as the code page draws them; 00h shows as a blank.
constexpr char32_t kControlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
// 7Fh, a house.
constexpr char32_t kDeleteGlyph = U'\u2302';

bool gShown = false;
int gVideoMode = 3;
bool gSkipLastCell = false;
std::array<uint8_t, kScreenBytes> gFront{};
bool gFrontValid = false;  // false: what the terminal shows is unknown
// A command ran since every cell was last drawn, and may have written over
// them; the next present at least kRedrawInterval after the last full draw
// draws them all.
constexpr uint64_t kRedrawInterval = 250;  // milliseconds
bool gOverwritten = false;
uint64_t gLastFullDraw = 0;
// When the screen was last brought up to date, and how soon after that a
// present around a command or at a keyboard poll leaves what changed for
// later: over a run of quick commands the terminal gets a write every
// fiftieth of a second, not one or two for each command.
uint64_t gLastPresent = 0;
constexpr uint64_t kSoonPresentInterval = 20;  // milliseconds
// A present was left for later.
bool gPresentPending = false;
// The last draw ended with the terminal's normal attributes: a command can
// start without another write.
bool gAttributesReset = false;

int gShownColumn = -1;  // where the cursor was left, from 0; -1 unknown
int gShownRow = -1;
DosScreenUse gUse = DosScreenUse::Shown;
bool gKeepFinalScreen = false;
// The problems of a quiet run, printed after its last screen. Past the
// first kMaxProblems only their number is kept: the print stays a mail, and
// the log (when there is one) has them all.
constexpr size_t kMaxProblems = 1000;
std::vector<std::string> gProblems;
size_t gProblemsLeftOut = 0;

struct GlyphTable {
  char32_t Glyph[256];
  std::string Utf8[256];
  GlyphTable() {
    HostCodePageChars(Glyph);
    for (int c = 0; c < 0x20; ++c) Glyph[c] = kControlGlyphs[c];
    Glyph[0x7F] = kDeleteGlyph;
    for (int c = 0; c < 256; ++c) Utf8[c] = Utf8Text(std::u32string(1, Glyph[c]));
  }
};

const GlyphTable& Glyphs() {
  static const GlyphTable table;
  return table;
}

bool Changed(const uint8_t* cells, int i) {
  if (i == kCells - 1 && gSkipLastCell) return false;
  return !gFrontValid || gFront[i * 2] != cells[i * 2] || gFront[i * 2 + 1] != cells[i * 2 + 1];
}

// The runs of changed cells, row by row; the front buffer takes them over.
std::vector<ScreenRun> ChangedRuns(const uint8_t* cells) {
  std::vector<ScreenRun> runs;
  for (int row = 0; row < kScreenRows; ++row) {
    const int rowStart = row * kScreenColumns;
    if (gFrontValid &&
        std::memcmp(&gFront[rowStart * 2], cells + rowStart * 2, kScreenColumns * 2) == 0) {
      continue;
    }
    for (int column = 0; column < kScreenColumns;) {
      if (!Changed(cells, rowStart + column)) {
        ++column;
        continue;
      }
      ScreenRun run{row, column, 0, cells + (rowStart + column) * 2};
      while (column < kScreenColumns && Changed(cells, rowStart + column)) {
        const int i = rowStart + column;
        gFront[i * 2] = cells[i * 2];
        gFront[i * 2 + 1] = cells[i * 2 + 1];
        ++run.Count;
        ++column;
      }
      runs.push_back(run);
    }
  }
  gFrontValid = true;
  return runs;
}

// Whether the last screen is printed when the process ends with the code.
bool PrintFinalScreen(int exitCode) {
  switch (gUse) {
    case DosScreenUse::Shown:
      return true;
    case DosScreenUse::Quiet:
      return exitCode != 0 || gKeepFinalScreen;
    case DosScreenUse::Unused:
      return false;
  }
  return true;
}

// A line of code page 437 text as the host's text, control bytes as their
// glyphs: no byte of a file name acts on the terminal it reaches.
std::string PlainLine(const std::string& text) {
  std::string line;
  for (char c : text) line += ScreenGlyphUtf8(static_cast<uint8_t>(c));
  return line + '\n';
}

std::string ProblemLines() {
  std::string text;
  for (const std::string& problem : gProblems) text += PlainLine(problem);
  if (gProblemsLeftOut > 0) {
    text += PlainLine("... and " + std::to_string(gProblemsLeftOut) +
                      (gProblemsLeftOut == 1 ? " more problem" : " more problems"));
  }
  return text;
}

// Milliseconds until `interval` has passed since the time `last`: 0 when it
// has.
int64_t DueIn(uint64_t last, uint64_t interval) {
  const uint64_t since = HostMilliseconds() - last;
  return since >= interval ? 0 : static_cast<int64_t>(interval - since);
}

// The cursor stands where the last present left it.
bool CursorWhereShown() {
  return DosWhereX() - 1 == gShownColumn && DosWhereY() - 1 == gShownRow;
}

}  // namespace

void StartScreen() {
  Glyphs();  // built now, so that it outlives the end-of-process print
  const HostScreen screen = HostOpenScreen();
  gShown = screen.Shown;
  gVideoMode = screen.VideoMode;
  gSkipLastCell = screen.SkipLastCell;
}

bool ScreenShown() {
  return gShown;
}

int DosVideoMode() {
  return gVideoMode;
}

char32_t ScreenGlyph(uint8_t character) {
  return Glyphs().Glyph[character];
}

const std::string& ScreenGlyphUtf8(uint8_t character) {
  return Glyphs().Utf8[character];
}

void RedrawScreen() {
  gFrontValid = false;
}

void ScreenOverwritten() {
  gOverwritten = true;
}

int64_t FullRedrawDueIn() {
  if (!gShown || !gOverwritten) return -1;
  if (!gFrontValid) return 0;
  return DueIn(gLastFullDraw, kRedrawInterval);
}

void PresentScreen(bool beforeCommand) {
  if (!gShown) return;
  gLastPresent = HostMilliseconds();
  if (HostTakeRedrawRequest()) gFrontValid = false;
  if (FullRedrawDueIn() == 0) gFrontValid = false;
  if (!gFrontValid) {
    gOverwritten = false;
    gLastFullDraw = HostMilliseconds();
  }
  const std::vector<ScreenRun> runs = ChangedRuns(DosScreenBuffer(gVideoMode));
  gPresentPending = false;
  if (runs.empty() && CursorWhereShown()) {
    if (beforeCommand) HostResetAttributes();
    gAttributesReset = gAttributesReset || beforeCommand;
    return;
  }
  gShownColumn = DosWhereX() - 1;
  gShownRow = DosWhereY() - 1;
  HostDrawScreen(runs, gShownColumn, gShownRow, beforeCommand);
  gAttributesReset = beforeCommand;
}

void PresentScreenSoon(bool beforeCommand) {
  if (!gShown) return;
  // A full draw asked for (the terminal was resized, the program continued)
  // or due is never left for later, nor the reset before a command.
  if (HostTakeRedrawRequest()) gFrontValid = false;
  if (gFrontValid && FullRedrawDueIn() != 0 && (gAttributesReset || !beforeCommand) &&
      DueIn(gLastPresent, kSoonPresentInterval) != 0) {
    // Nothing changed: nothing to send, and nothing to wait for.
    const size_t shown = gFront.size() - (gSkipLastCell ? 2 : 0);
    const bool unchanged =
        std::memcmp(gFront.data(), DosScreenBuffer(gVideoMode), shown) == 0 && CursorWhereShown();
    gPresentPending = gPresentPending || !unchanged;
    return;
  }
  PresentScreen(beforeCommand);
}

int64_t PendingPresentDueIn() {
  if (!gShown || !gPresentPending) return -1;
  return DueIn(gLastPresent, kSoonPresentInterval);
}

void DosSetScreenUse(DosScreenUse use) {
  gUse = use;
  gKeepFinalScreen = false;
  gProblems.clear();
  gProblemsLeftOut = 0;
  if (use == DosScreenUse::Shown) return;
  if (gShown) HostCloseScreen();
  gShown = false;
  // A quiet run on a terminal still reads its keys (Esc ends the pass), so
  // they are not echoed either; a run that reports in lines reads none.
  if (use == DosScreenUse::Unused) HostTerminalGiveBack();
}

void DosKeepFinalScreen(const std::string& problem) {
  gKeepFinalScreen = true;
  // Only a quiet run prints them.
  if (gUse != DosScreenUse::Quiet) return;
  if (gProblems.size() < kMaxProblems) {
    gProblems.push_back(problem);
  } else {
    ++gProblemsLeftOut;
  }
}

int DosPrintLine(const std::string& text, bool toErrors) {
  std::fflush(nullptr);
  HostWriteText(PlainLine(text), toErrors);
  return 0;
}

void FinishScreen(int exitCode) {
  if (gShown) {
    // The last screen is whole, whatever a command wrote.
    if (gOverwritten) gFrontValid = false;
    const bool broken = exitCode == 255;
    if (broken) {
      // The terminal echoed the break where the cursor was ("^C") while a
      // packer had it: everything is drawn again, and the shell's prompt
      // goes below the screen, not over it.
      RedrawScreen();
      DosGotoXY(1, kScreenRows);
    }
    PresentScreen();
    if (broken) HostWriteText("\r\n", false);
    HostCloseScreen();
    HostTerminalNormal();
    gShown = false;
    return;
  }
  HostTerminalNormal();
  if (!PrintFinalScreen(exitCode)) return;
  std::fflush(stdout);
  const uint8_t* cells = DosScreenBuffer(gVideoMode);
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    std::string line;
    for (int column = 0; column < kScreenColumns; ++column) {
      line += ScreenGlyphUtf8(cells[(row * kScreenColumns + column) * 2]);
    }
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  if (gUse == DosScreenUse::Quiet) text += ProblemLines();
  HostWriteText(text, false);
}

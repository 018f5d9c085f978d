// mainscreen.cpp: the main screen. Rows 1-9 hold the logo, row 10 the title
// line, rows 11-17 the framed panel with the fields that the pass fills.
#include "screen/mainscreen.h"

#include <cstring>
#include <string>

#include "archive/passstate.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/texthelpers.h"
#include "log/logfile.h"
#include "platform/dosservices.h"
#include "screen/screenwriter.h"

namespace {

constexpr int kTemplateRows = 17;

// A run of cells of the template: text from a column in one attribute.
struct TemplateRun {
  uint8_t Row;
  uint8_t Column;
  uint8_t Attribute;
  const char* Text;
};

// Block letters of the logo, 5 x 7 cells each; '#' is a stroke.
const char* const kLogoFont[][7] = {
    {"#####", "#   #", "#   #", "#####", "#    ", "#    ", "#    "},  // P
    {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"},  // E
    {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"},  // N
    {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "},  // O
    {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"},  // I
    {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"},  // X
};
const int kLogoWord[8] = {0, 1, 2, 2, 3, 2, 4, 5};  // P E N N O N I X

constexpr int kLogoColumn = 13;
constexpr int kLogoPitch = 7;

// Rows 10-17. Cells not named here are blanks in 0Fh (row 10) or as the
// runs of their row set them.
const TemplateRun kPanel[] = {
    {10, 25, 0x0F, "\xDF\xDF"},
    {10, 28, 0x0F, "Pennonix"},
    {10, 37, 0x0F, "v0.01\xE1"},
    {10, 45, 0x0F, "2026 by Pennonix Authors"},
    {11, 1, 0x07, "\xC9"},
    {11, 80, 0x07, "\xBB"},
    {12, 1, 0x07, "\xBA   "},
    {12, 5, 0x0F, "WORKiNG ON: "},
    {12, 17, 0x08, "["},
    {12, 30, 0x08, "] ["},
    {12, 66, 0x08, "]"},
    {12, 67, 0x0F, " STATiSTiCS: "},
    {12, 80, 0x07, "\xBA"},
    {13, 1, 0x07, "\xB3    "},
    {13, 6, 0x0F, "DiRECTORY:"},
    {13, 80, 0x07, "\xBA"},
    {14, 1, 0x07, "\xB3 "},
    {14, 3, 0x0F, "[ ] FASTMODE"},
    {14, 80, 0x07, "\xB3"},
    {15, 1, 0x07, "\xBA "},
    {15, 3, 0x0F, "[ ] FiLEAREA.CTL"},
    {15, 80, 0x07, "\xB3"},
    {16, 1, 0x07, "\xBA  \xC0> "},
    {16, 7, 0x0F, "LOCATiON:"},
    {16, 66, 0x07, "OTHER "},
    {16, 80, 0x07, "\xBA"},
    {17, 1, 0x07, "\xC8\xCD\xCD\xCD"},
    {17, 33, 0x07, " "},
    {17, 34, 0x08, "["},
    {17, 35, 0x0F, "ESC"},
    {17, 38, 0x08, "] "},
    {17, 40, 0x0F, "TO EXIT "},
    {17, 74, 0x07, "\xCD\xCD\xCD\xCD\xCD\xCD\xBC"},
};

uint8_t gTemplate[kTemplateRows * kScreenColumns * 2];

void PutCell(int column, int row, char character, uint8_t attribute) {
  const int index = ((row - 1) * kScreenColumns + (column - 1)) * 2;
  gTemplate[index] = static_cast<uint8_t>(character);
  gTemplate[index + 1] = attribute;
}

void PutRun(int column, int row, uint8_t attribute, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    PutCell(column + static_cast<int>(i), row, text[i], attribute);
  }
}

// Strokes in white on grey, a light shade below each stroke that stands
// over an empty cell, and half blocks over the tops of the letters.
void BuildLogo() {
  for (int letter = 0; letter < 8; ++letter) {
    const char* const* glyph = kLogoFont[kLogoWord[letter]];
    const int left = kLogoColumn + letter * kLogoPitch;
    for (int x = 0; x < 5; ++x) {
      if (glyph[0][x] == '#') PutCell(left + x, 1, '\xDC', 0x0F);
      for (int y = 0; y < 7; ++y) {
        if (glyph[y][x] != '#') continue;
        PutCell(left + x, 2 + y, '\xDB', 0x7F);
        const bool below = y + 1 < 7 && glyph[y + 1][x] == '#';
        if (!below) PutCell(left + x, 3 + y, y == 6 ? '\xDF' : '\xB0', y == 6 ? 0x07 : 0x7F);
      }
    }
  }
}

void BuildPanelBorders() {
  PutRun(2, 11, 0x07, std::string(6, '\xCD'));
  PutRun(8, 11, 0x07, std::string(69, '\xC4'));
  PutRun(77, 11, 0x07, std::string(3, '\xCD'));
  PutRun(5, 17, 0x07, std::string(28, '\xC4'));
  PutRun(48, 17, 0x07, std::string(26, '\xC4'));
  for (int row = 13; row <= 16; ++row) {
    PutRun(72, row, 0x08, "[");
    PutRun(78, row, 0x08, "] ");
  }
}

void BuildTemplate() {
  for (int row = 1; row <= kTemplateRows; ++row) PutRun(1, row, 0x0F, std::string(80, ' '));
  BuildLogo();
  BuildPanelBorders();
  for (const TemplateRun& run : kPanel) PutRun(run.Column, run.Row, run.Attribute, run.Text);
}

// The template of rows 1-17, character and attribute per cell.
const uint8_t* MainTemplate() {
  static const bool built = (BuildTemplate(), true);
  (void)built;
  return gTemplate;
}

}  // namespace

void DrawMainScreen() {
  std::memcpy(DosScreenBuffer(DosVideoMode()), MainTemplate(), sizeof gTemplate);
  DosGotoXY(35, 5);
  WriteAt(37, 10, 15, 0, VersionText);
  const int count = PackerTable.PackerCount;
  for (int i = 1; i <= 4; ++i) {
    const auto row = static_cast<uint8_t>(12 + i);
    if (i <= count) WriteAt(77, row, 7, 0, "0");
    if (i > 3) continue;
    const std::string& ext = i <= count ? PackerTable.Packers[i].Ext : std::string();
    if (!ext.empty()) {
      WriteAt(68, row, 7, 0, ext);
    } else {
      WriteAt(67, row, 7, 0, "N0NE");
    }
  }
  if (count == 4) WriteAt(66, 16, 7, 0, "  " + PackerTable.Packers[4].Ext);
  if (count < 4) WriteAt(66, 16, 7, 0, " N0NE");
  if (RunSettings.FastMode) WriteAt(4, 14, 7, 0, "X");
  if (RunSettings.UseAreaList) {
    WriteAt(4, 15, 7, 0, "X");
    WriteAt(17, 16, 7, 0, ShortenPath(RunSettings.AreaListPath, 49));
  } else {
    SetDefaultArea();
  }
}

void ShowCount(uint8_t packer) {
  const int32_t value = packer <= 3 ? Counters.CountFor[packer] : Counters.OtherCount;
  const std::string text = LongToStr(value);
  const auto row = static_cast<uint8_t>(packer <= 3 ? 12 + packer : 16);
  WriteAt(static_cast<uint8_t>(78 - text.size()), row, 7, 0, text);
}

void ShowRunEnding() {
  ShowStatus("ABBRUCH... BiTTE WARTEN!");
}

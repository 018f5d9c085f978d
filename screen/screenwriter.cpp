// screenwriter.cpp: writes cells without moving the cursor or touching the
// console's current colour. A text that runs past column 80 goes on in the
// next row; nothing is written past the last cell of the screen.
#include "screen/screenwriter.h"

#include <cmath>

#include "platform/dosservices.h"

namespace {

constexpr uint8_t kStatusColumn = 33;
constexpr uint8_t kStatusRow = 12;
constexpr std::size_t kStatusWidth = 33;

}  // namespace

void WriteAt(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background,
             const std::string& text) {
  uint8_t* cells = DosScreenBuffer(DosVideoMode());
  const auto attribute = static_cast<uint8_t>(foreground + 16 * background);
  int index = (row - 1) * kScreenColumns + (column - 1);
  for (char c : text) {
    if (index < 0 || index >= kScreenColumns * kScreenRows) break;
    cells[index * 2] = static_cast<uint8_t>(c);
    cells[index * 2 + 1] = attribute;
    ++index;
  }
}

// Column 80 - n/2 + 1 - 40, rounded half away from zero.
void WriteCentered(uint8_t row, uint8_t foreground, uint8_t background, const std::string& text) {
  const double column = 80.0 - static_cast<double>(text.size()) / 2.0 + 1.0 - 40.0;
  const auto rounded = static_cast<long>(std::lround(column));
  WriteAt(static_cast<uint8_t>(rounded < 1 ? 1 : rounded), row, foreground, background, text);
}

void ShowStatus(const std::string& text) {
  ClearStatus();
  WriteAt(kStatusColumn, kStatusRow, 7, 0, text.substr(0, kStatusWidth));
}

void ClearStatus() {
  WriteAt(kStatusColumn, kStatusRow, 7, 0, std::string(kStatusWidth, ' '));
}

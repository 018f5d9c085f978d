// console.cpp: the 80 x 25 cell buffer that the program writes into, and the
// console on top of it: cursor, current attribute, text at the cursor.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/dosservices.h"

namespace {

constexpr uint8_t kBlank = ' ';
constexpr int kRowBytes = kScreenColumns * 2;

constexpr std::array<uint8_t, kScreenBytes> BlankScreen() {
  std::array<uint8_t, kScreenBytes> cells{};
  for (int i = 0; i < kScreenBytes; i += 2) {
    cells[i] = kBlank;
    cells[i + 1] = 0x07;
  }
  return cells;
}

// Both video modes share one buffer.
std::array<uint8_t, kScreenBytes> gScreen = BlankScreen();
int gColumn = 1;
int gRow = 1;
uint8_t gAttribute = 0x07;

void FillRow(int row) {
  uint8_t* cell = gScreen.data() + (row - 1) * kRowBytes;
  for (int column = 0; column < kScreenColumns; ++column) {
    cell[column * 2] = kBlank;
    cell[column * 2 + 1] = gAttribute;
  }
}

// Moves the cursor to column 1 of the next row, scrolling at the bottom.
void NextRow() {
  gColumn = 1;
  if (gRow < kScreenRows) {
    ++gRow;
    return;
  }
  std::memmove(gScreen.data(), gScreen.data() + kRowBytes, kScreenBytes - kRowBytes);
  FillRow(kScreenRows);
}

}  // namespace

uint8_t* DosScreenBuffer(int) {
  return gScreen.data();
}

void DosClearScreen() {
  for (int row = 1; row <= kScreenRows; ++row) FillRow(row);
  gColumn = gRow = 1;
}

void DosGotoXY(int column, int row) {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  gColumn = column;
  gRow = row;
}

void DosSetTextAttr(uint8_t attribute) {
  gAttribute = attribute;
}
int DosWhereX() {
  return gColumn;
}
int DosWhereY() {
  return gRow;
}

// Every byte is a character here, control bytes included: the screen shows
// their glyphs.
int DosWriteText(const std::string& text) {
  for (char c : text) {
    uint8_t* cell = gScreen.data() + (gRow - 1) * kRowBytes + (gColumn - 1) * 2;
    cell[0] = static_cast<uint8_t>(c);
    cell[1] = gAttribute;
    if (++gColumn > kScreenColumns) NextRow();
  }
  return 0;
}

int DosWriteNewLine() {
  NextRow();
  return 0;
}

// screencells.h: the cells of the screen buffer as the tests of both hosts
// read them, columns and rows counted from 1.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dosservices.h"

inline uint8_t* ScreenCells() {
  return DosScreenBuffer(DosVideoMode());
}
inline char CharAt(int column, int row) {
  return static_cast<char>(ScreenCells()[((row - 1) * kScreenColumns + column - 1) * 2]);
}
inline uint8_t AttrAt(int column, int row) {
  return ScreenCells()[((row - 1) * kScreenColumns + column - 1) * 2 + 1];
}
// The characters of `width` cells from a cell on, up to the end of its row.
inline std::string ScreenText(int column, int row, int width) {
  std::string text;
  for (int c = column; c < column + width && c <= kScreenColumns; ++c) text += CharAt(c, row);
  return text;
}
// A whole row without its trailing blanks.
inline std::string RowText(int row) {
  std::string text = ScreenText(1, row, kScreenColumns);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

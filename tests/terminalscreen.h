// terminalscreen.h: a terminal emulator, as much as the tests need. It reads
// what a program sent to an 80 x 25 terminal, or what tmux captured of a
// pane, and tells what each cell shows (character, colours, bold, blink,
// reverse) and where the cursor is, so that tests check what the operator
// would see rather than the bytes the program chose.
#pragma once

#include <string>
#include <vector>

struct TerminalCell {
  char32_t Char = U' ';
  int Foreground = -1;  // terminal colours 0..15; -1 the default, -2 none of the sixteen
  int Background = -1;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;

  std::string Glyph() const;  // the character in UTF-8
  // The DOS colours; a terminal of eight colours shows the bright ones bold.
  int Colour() const;
  int BackColour() const;
};

class TerminalScreen {
 public:
  TerminalScreen();

  // What the terminal receives.
  void Feed(const std::string& bytes);
  // What `tmux capture-pane -p -e` prints: one line per row, colour escapes
  // only where the drawing state changes, carried on from line to line.
  static TerminalScreen FromCapture(const std::string& captured);

  // Column and row count from 1, as on the program's screen.
  const TerminalCell& At(int column, int row) const;
  std::string Text(int column, int row, int width) const;  // UTF-8
  // A whole row without its trailing blanks, as the program prints it.
  std::string Row(int row) const;
  bool Contains(const std::string& text) const;
  std::string Dump() const;  // every row, for failure messages

  int CursorColumn() const { return column_; }  // from 0
  int CursorRow() const { return row_; }        // from 0
  const TerminalCell& Pen() const { return pen_; }
  bool AlternateScreen() const { return alternateScreen_; }
  bool Cleared() const { return cleared_; }  // an erase of the display was sent

 private:
  void Put(char32_t character);
  void Rendition(const std::vector<int>& codes);
  size_t Escape(const std::string& bytes, size_t at);

  std::vector<std::vector<TerminalCell>> cells_;
  int row_ = 0;
  int column_ = 0;
  TerminalCell pen_;
  bool alternateScreen_ = false;
  bool cleared_ = false;
};

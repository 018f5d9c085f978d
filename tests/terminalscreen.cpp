// terminalscreen.cpp: the terminal emulator of the tests: text, cursor
// addressing, select-graphic-rendition and the alternate screen.
#include "tests/terminalscreen.h"

#include <stdexcept>

namespace {

// Replays a program's terminal output into a grid of cells, so that tests can ask what stood on
// the screen. Feed splits the bytes into controls, escape sequences and UTF-8 characters; Escape
// moves the cursor or passes colour codes to Rendition, which changes the pen, and Put stamps the
// pen with a character into the grid. The cursor is kept from 0, while the reading methods count
// from 1. Nothing of an unfinished sequence is kept between calls of Feed, so each call needs
// whole sequences.
constexpr int kColumns = 80;
constexpr int kRows = 25;

// A terminal colour (0..15 in the terminal's order) as a DOS colour number;
// -1 and -2 stay as they are.
int DosColour(int terminal) {
  // The two orders swap red and blue: terminal 1 becomes 4, and bright 9 becomes 4 + 8 = 12.
  static const int kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return terminal < 0 ? terminal : kDos[terminal & 7] + (terminal & 8);
}

std::string Utf8(char32_t code) {
  std::string bytes;
  if (code < 0x80) {
    bytes += static_cast<char>(code);
  } else if (code < 0x800) {
    bytes += static_cast<char>(0xC0 | (code >> 6));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // For example, U+2554 becomes the bytes E2 95 94.
    bytes += static_cast<char>(0xE0 | (code >> 12));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    bytes += static_cast<char>(0xF0 | (code >> 18));
    bytes += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    bytes += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (code & 0x3F));
  }
  return bytes;
}

}  // namespace

std::string TerminalCell::Glyph() const {
  return Utf8(Char);
}

int TerminalCell::Colour() const {
  // Bold brightens only the eight basic colours: bold 1 counts as 9 and gives DOS 12. Default,
  // bright and out-of-range colours keep their value.
  return DosColour(Bold && Foreground >= 0 && Foreground < 8 ? Foreground + 8 : Foreground);
}

int TerminalCell::BackColour() const {
  return DosColour(Background);
}

TerminalScreen::TerminalScreen() : cells_(kRows, std::vector<TerminalCell>(kColumns)) {}

TerminalScreen TerminalScreen::FromCapture(const std::string& captured) {
  TerminalScreen screen;
  std::string bytes;
  for (char c : captured) {
    // Feed takes a line feed as a move straight down, so a captured line end needs a carriage
    // return to start the next line at the left edge.
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  screen.Feed(bytes);
  return screen;
}

const TerminalCell& TerminalScreen::At(int column, int row) const {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    throw std::out_of_range("no such cell");
  }
  return cells_[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
}

std::string TerminalScreen::Text(int column, int row, int width) const {
  std::string text;
  // Text does not wrap: a width that runs past column 80 makes At throw.
  for (int c = column; c < column + width; ++c) text += At(c, row).Glyph();
  return text;
}

std::string TerminalScreen::Row(int row) const {
  std::string text = Text(1, row, kColumns);
  // On a blank row the search gives npos, and npos + 1 is 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool TerminalScreen::Contains(const std::string& text) const {
  for (int row = 1; row <= kRows; ++row) {
    // Rows are searched one at a time without their trailing blanks, so a text that wraps onto the
    // next row is not found.
    if (Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string TerminalScreen::Dump() const {
  std::string text = "\n";
  for (int row = 1; row <= kRows; ++row) text += Row(row) + "|\n";
  return text;
}

// A character after the last column goes to the start of the next row.
void TerminalScreen::Put(char32_t character) {
  // The wrap waits for the next character: after column 80 is filled, column_ stays at 80, so a
  // carriage return there still returns to the same row. Rows past the last are dropped, as
  // nothing scrolls.
  if (column_ >= kColumns) {
    column_ = 0;
    ++row_;
  }
  if (row_ >= 0 && row_ < kRows) {
    TerminalCell& cell = cells_[static_cast<size_t>(row_)][static_cast<size_t>(column_)];
    cell = pen_;
    cell.Char = character;
  }
  ++column_;
}

void TerminalScreen::Rendition(const std::vector<int>& codes) {
  for (size_t i = 0; i < codes.size(); ++i) {
    const int code = codes[i];
    if (code == 0) {
      pen_ = TerminalCell();
    } else if (code == 1) {
      pen_.Bold = true;
    } else if (code == 22) {
      pen_.Bold = false;
    } else if (code == 5) {
      pen_.Blink = true;
    } else if (code == 25) {
      pen_.Blink = false;
    } else if (code == 7) {
      pen_.Reverse = true;
    } else if (code == 27) {
      pen_.Reverse = false;
    } else if (code >= 30 && code <= 37) {
      pen_.Foreground = code - 30;
    } else if (code == 39) {
      pen_.Foreground = -1;
    } else if (code >= 40 && code <= 47) {
      pen_.Background = code - 40;
    } else if (code == 49) {
      pen_.Background = -1;
    } else if (code >= 90 && code <= 97) {
      pen_.Foreground = code - 90 + 8;
    } else if (code >= 100 && code <= 107) {
      pen_.Background = code - 100 + 8;
    } else if ((code == 38 || code == 48) && i + 1 < codes.size()) {
      int colour = -2;  // a colour outside the sixteen
      // The operands must be skipped, or they would be read as codes of their own: in 38;5;1 the 5
      // would set blinking and the 1 bold. The form with 2 carries three colour parts, hence 4.
      if (codes[i + 1] == 5 && i + 2 < codes.size()) {
        colour = codes[i + 2] < 16 ? codes[i + 2] : -2;
        i += 2;
      } else if (codes[i + 1] == 2) {
        i += 4;
      }
      (code == 38 ? pen_.Foreground : pen_.Background) = colour;
    }
  }
}

// Reads one escape sequence from `at`; returns where the text goes on.
size_t TerminalScreen::Escape(const std::string& bytes, size_t at) {
  if (at + 1 >= bytes.size()) return bytes.size();
  const char kind = bytes[at + 1];
  if (kind == ']') {  // an operating-system command, up to BEL
    const size_t end = bytes.find('\x07', at);
    return end == std::string::npos ? bytes.size() : end + 1;
  }
  if (kind == '(' || kind == ')') return at + 3;  // a character set
  if (kind != '[') return at + 2;
  size_t end = at + 2;
  std::string parameters;
  while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) parameters += bytes[end++];
  const char final = end < bytes.size() ? bytes[end] : 0;
  if (parameters.find("?1049") != std::string::npos ||
      parameters.find("?47") != std::string::npos) {
    // Once set, this stays set, so a test can still see it after the program has left the
    // alternate screen.
    alternateScreen_ = alternateScreen_ || final == 'h';
  }
  std::vector<int> numbers;
  if (parameters.empty() || parameters[0] != '?') {
    int n = 0;
    bool any = false;
    // The added semicolon closes the last number. Empty places count as 0, so a bare ESC[m yields
    // a single 0 and resets the pen.
    for (char c : parameters + ";") {
      if (c >= '0' && c <= '9') {
        n = n * 10 + (c - '0');
        any = true;
      } else {
        numbers.push_back(any ? n : 0);
        n = 0;
        any = false;
      }
    }
  }
  if (final == 'm') Rendition(numbers);
  // Clearing is only noted; the cells keep their contents.
  if (final == 'J') cleared_ = true;
  if (final == 'H' || final == 'f') {
    // A missing or zero position means 1: 5;10 gives row_ 4 and column_ 9, and no parameters give
    // the top left corner.
    row_ = (numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1) - 1;
    column_ = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
  }
  return end + 1;
}

void TerminalScreen::Feed(const std::string& bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      i = Escape(bytes, i);
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) {
      if (byte == '\r') column_ = 0;
      if (byte == '\n') ++row_;
      if (byte == '\b' && column_ > 0) --column_;
      ++i;
      continue;
    }
    char32_t character = byte;
    int extra = 0;
    // The lead byte tells how many bytes follow, each adding six bits: E2 95 94 goes from 2 to
    // 0x95 to 0x2554.
    if (byte >= 0xF0) {
      character = byte & 0x07;
      extra = 3;
    } else if (byte >= 0xE0) {
      character = byte & 0x0F;
      extra = 2;
    } else if (byte >= 0xC0) {
      character = byte & 0x1F;
      extra = 1;
    }
    ++i;
    for (int k = 0; k < extra && i < bytes.size(); ++k, ++i) {
      character = (character << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    }
    Put(character);
  }
}

// commandquoting.cpp: values put into a command for the place where they
// stand. The template's own text is read as its interpreter reads it, piece
// by piece; a value goes in quoted so that the interpreter takes it
// literally and is back in the same place after it. Where the reading is not
// sure what the interpreter would make of a value (a comment, a nested
// substitution, a pending escape, a quote that never closes), the value is
// refused: 123, invalid name.
#include "platform/commandquoting.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCannotQuote = 123;

// ---- The POSIX shell ----------------------------------------------------------

enum class ShellPlace {
  Outside,       // between words, or in an unquoted part of a word
  SingleQuotes,  // everything is literal up to the next single quote
  DoubleQuotes,  // literal but for the dollar, backtick, quote and backslash
  Comment,       // the rest of the line is not read at all
  Unknown,       // inside a substitution with quoting of its own
};

// What the shell has made of the command so far.
struct ShellReading {
  ShellPlace Place = ShellPlace::Outside;
  bool Escaped = false;        // a backslash waits for its character
  bool InWord = false;         // a word has begun: a "#" here starts no comment
  bool Dollar = false;         // an unquoted "$" waits for what follows it
  bool ParameterName = false;  // "$name" runs up to here: a letter would go on with it
  std::string Word;            // the word read so far, without its quotes
  size_t QuoteStart = 0;       // where the open quote began in the command
};

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}
// Characters that end a word outside quotes.
bool EndsWord(char c) {
  return std::strchr(" \t\n;&|()<>", c) != nullptr && c != '\0';
}

// The end (the closing character) of a substitution that holds nothing with
// quoting of its own: "$(...)" or `...` without quotes, backslashes,
// substitutions, parentheses or comments. npos for any other.
size_t PlainSubstitutionEnd(const std::string& text, size_t from, char close) {
  for (size_t i = from; i < text.size(); ++i) {
    if (text[i] == close) return i;
    if (std::strchr("'\"\\`$()#\n", text[i]) != nullptr) return std::string::npos;
  }
  return std::string::npos;
}

// Reads what follows a "$" at text[at]; returns the index of the last
// character it takes.
size_t ReadDollar(ShellReading& reading, const std::string& text, size_t at) {
  if (at + 1 == text.size()) {
    reading.Dollar = true;  // a value comes next
    return at;
  }
  const char next = text[at + 1];
  if (next == '(') {
    const size_t end = PlainSubstitutionEnd(text, at + 2, ')');
    if (end == std::string::npos) reading.Place = ShellPlace::Unknown;
    return end == std::string::npos ? text.size() : end;
  }
  if (next == '{') {
    size_t end = at + 2;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    if (end == at + 2 || end == text.size() || text[end] != '}') {
      reading.Place = ShellPlace::Unknown;
      return text.size();
    }
    return end;
  }
  if ((next == '\'' || next == '"') && reading.Place == ShellPlace::Outside) {
    reading.Place = ShellPlace::Unknown;  // $'...' and $"..." quote by rules of their own
    return text.size();
  }
  if (IsNameStart(next)) {
    size_t end = at + 1;
    while (end + 1 < text.size() && IsNameChar(text[end + 1])) ++end;
    reading.ParameterName = end + 1 == text.size();
    return end;
  }
  if (std::strchr("0123456789@*#?$!-", next) != nullptr) return at + 1;
  return at;  // a "$" that stands for itself
}

size_t ReadBacktick(ShellReading& reading, const std::string& text, size_t at) {
  const size_t end = PlainSubstitutionEnd(text, at + 1, '`');
  if (end == std::string::npos) reading.Place = ShellPlace::Unknown;
  return end == std::string::npos ? text.size() : end;
}

// Reads one character of the template's text (and what belongs to it);
// returns the index of the last character taken. `position` is where the
// character stands in the command.
size_t ReadShellChar(ShellReading& reading, const std::string& text, size_t at, size_t position) {
  const char c = text[at];
  reading.Dollar = false;
  reading.ParameterName = false;
  switch (reading.Place) {
    case ShellPlace::Unknown:
      return text.size();
    case ShellPlace::Comment:
      if (c == '\n') {
        reading.Place = ShellPlace::Outside;
        reading.InWord = false;
      }
      return at;
    case ShellPlace::SingleQuotes:
      if (c == '\'') {
        reading.Place = ShellPlace::Outside;
      } else {
        reading.Word.push_back(c);
      }
      return at;
    case ShellPlace::DoubleQuotes:
      if (reading.Escaped) {
        reading.Escaped = false;
        reading.Word.push_back(c);
      } else if (c == '\\') {
        reading.Escaped = true;
      } else if (c == '"') {
        reading.Place = ShellPlace::Outside;
      } else if (c == '$' || c == '`') {
        reading.Word.push_back('\0');  // a substitution is no part of a command name
        return c == '$' ? ReadDollar(reading, text, at) : ReadBacktick(reading, text, at);
      } else {
        reading.Word.push_back(c);
      }
      return at;
    case ShellPlace::Outside:
      break;
  }
  if (reading.Escaped) {
    reading.Escaped = false;
    reading.InWord = c != '\n';  // a backslash and a line end vanish together
    if (reading.InWord) reading.Word.push_back(c);
    return at;
  }
  if (c == '#' && !reading.InWord) {
    reading.Place = ShellPlace::Comment;
    return at;
  }
  reading.InWord = !EndsWord(c);
  if (!reading.InWord) {
    // "eval" reads its words as a command once more: a value after it would
    // be read a second time, unquoted.
    if (reading.Word == "eval") reading.Place = ShellPlace::Unknown;
    reading.Word.clear();
  } else if (c == '$' || c == '`') {
    reading.Word.push_back('\0');
  } else if (c != '\'' && c != '"' && c != '\\') {
    reading.Word.push_back(c);
  }
  if (c == '\\') {
    reading.Escaped = true;
  } else if (c == '\'' || c == '"') {
    reading.Place = c == '\'' ? ShellPlace::SingleQuotes : ShellPlace::DoubleQuotes;
    reading.QuoteStart = position;
  } else if (c == '$') {
    return ReadDollar(reading, text, at);
  } else if (c == '`') {
    return ReadBacktick(reading, text, at);
  }
  return at;
}

// The value quoted for the place the reading is in; false when it cannot be
// put there safely. A quoted value leaves the reading where it was, within
// a word.
// The value inside single quotes: a quote of its own closes them, adds an
// escaped quote and opens them again: it's -> it'\''s.
std::string InSingleQuotes(const std::string& value) {
  std::string text;
  for (char c : value) {
    if (c == '\'') {
      text += "'\\''";
    } else {
      text.push_back(c);
    }
  }
  return text;
}

bool QuoteForShell(ShellReading& reading, const std::string& value, std::string& quoted) {
  if (reading.Escaped || reading.Dollar) return false;
  quoted.clear();
  switch (reading.Place) {
    case ShellPlace::Outside:
      reading.InWord = true;
      reading.Word.push_back('\0');  // a value is no part of a command name
      // One single-quoted word.
      quoted = "'" + InSingleQuotes(value) + "'";
      return true;
    case ShellPlace::SingleQuotes:
      quoted = InSingleQuotes(value);
      return true;
    case ShellPlace::DoubleQuotes:
      if (reading.ParameterName) return false;
      for (char c : value) {
        if (std::strchr("$`\"\\", c) != nullptr && c != '\0') quoted.push_back('\\');
        quoted.push_back(c);
      }
      return true;
    case ShellPlace::Comment:
    case ShellPlace::Unknown:
      break;
  }
  return false;
}

// ---- cmd.exe --------------------------------------------------------------------

struct CmdReading {
  bool InQuotes = false;
  bool Caret = false;     // a caret outside quotes waits for its character
  int Percents = 0;       // an odd count: a variable's name is open
  size_t QuoteStart = 0;  // where the open quote began in the command
};

void ReadCmdChar(CmdReading& reading, char c, size_t position) {
  if (reading.Caret) {
    reading.Caret = false;
    return;
  }
  if (c == '"') {
    reading.InQuotes = !reading.InQuotes;
    reading.QuoteStart = position;
  } else if (c == '^' && !reading.InQuotes) {
    reading.Caret = true;
  } else if (c == '%') {
    ++reading.Percents;
  }
}

// cmd.exe expands "%" even between quotes, a double quote ends them, and a
// line end ends the command: a value holding any of them is refused. Between
// the program's own quotes, backslashes in front of the closing quote are
// doubled, so that a program that splits its command line the C runtime's
// way does not take that quote as part of the value.
bool QuoteForCmd(CmdReading& reading, const std::string& value, std::string& quoted) {
  if (reading.Caret || reading.Percents % 2 != 0) return false;
  for (char c : value) {
    if (c == '%' || c == '"' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  if (reading.InQuotes) {
    quoted = value;
    return true;
  }
  quoted = "\"" + value;
  const size_t lastOther = value.find_last_not_of('\\');
  quoted.append(value.size() - (lastOther == std::string::npos ? 0 : lastOther + 1), '\\');
  quoted.push_back('"');
  return true;
}

// Joins the pieces with the reading and quoting of one interpreter. A value
// that is refused goes in as it is, for the log; the result is then 123.
// So is a value in a quote that the template never closes.
template <typename Reading, typename ReadText, typename Quote, typename OpenQuote>
int Join(const std::vector<DosCommandPiece>& pieces, std::string& command, ReadText readText,
         Quote quote, OpenQuote openQuote) {
  Reading reading;
  std::vector<size_t> quotedValues;  // where the quotes open that values stand in
  int result = 0;
  command.clear();
  for (const DosCommandPiece& piece : pieces) {
    if (!piece.IsValue) {
      readText(reading, piece.Text, command.size());
      command += piece.Text;
      continue;
    }
    std::string quoted;
    if (!quote(reading, piece.Text, quoted)) {
      result = kCannotQuote;
      quoted = piece.Text;
    }
    size_t start = 0;
    if (openQuote(reading, start)) quotedValues.push_back(start);
    command += quoted;
  }
  size_t start = 0;
  if (openQuote(reading, start) &&
      std::find(quotedValues.begin(), quotedValues.end(), start) != quotedValues.end()) {
    result = kCannotQuote;
  }
  return result;
}

}  // namespace

int JoinShellCommand(const std::vector<DosCommandPiece>& pieces, std::string& command) {
  return Join<ShellReading>(
      pieces, command,
      [](ShellReading& reading, const std::string& text, size_t position) {
        for (size_t at = 0; at < text.size(); ++at) {
          at = ReadShellChar(reading, text, at, position + at);
        }
      },
      QuoteForShell,
      [](const ShellReading& reading, size_t& start) {
        start = reading.QuoteStart;
        return reading.Place == ShellPlace::SingleQuotes ||
               reading.Place == ShellPlace::DoubleQuotes;
      });
}

int JoinCmdCommand(const std::vector<DosCommandPiece>& pieces, std::string& command) {
  return Join<CmdReading>(
      pieces, command,
      [](CmdReading& reading, const std::string& text, size_t position) {
        for (size_t at = 0; at < text.size(); ++at) ReadCmdChar(reading, text[at], position + at);
      },
      QuoteForCmd,
      [](const CmdReading& reading, size_t& start) {
        start = reading.QuoteStart;
        return reading.InQuotes;
      });
}

// commandquoting.cpp: values put into a command for the place where they
// stand. The template's own text is read as its interpreter reads it, piece
// by piece; a value goes in quoted so that the interpreter takes it
// literally and is back in the same place after it. Where the reading is not
// sure what the interpreter would make of a value (a comment, a nested
// substitution, a pending escape, a quote that never closes), the value is
// refused: 123, invalid name. So is a value that a second reader would take
// up after the interpreter has unquoted it: a program that reads its
// arguments as a command once more (eval, sh -c, sudo, cmd /c, call ...),
// a later command of the pipeline that reads the value as a command, and
// every arithmetic context, where bash evaluates even a quoted value as
// code.
#include "platform/commandquoting.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kCannotQuote = 123;

// ---- Second readers -------------------------------------------------------------

// Whether a "&" after this character belongs to it ("2>&1", "<&", bash's
// "|&") instead of ending a command.
bool JoinsOperator(char last) {
  return last == '>' || last == '<' || last == '|';
}

// From where on a second reader reads the words of its command again.
enum class Rereads {
  Arguments,    // every word after its name
  AfterDashC,   // the words after an option holding "c" (sh -c, bash -ec, flock -c)
  AfterExec,    // the words after -exec, -execdir, -ok or -okdir (find)
  AfterSplit,   // the words after -S (env, which splits that string into a command)
  AfterSlashA,  // the words after /a (cmd.exe's set, which evaluates arithmetic)
};

struct SecondReader {
  const char* Name;  // the command's name without its directory, lower case for cmd.exe
  Rereads After;
};

// Programs and shell words that read their arguments again after the shell
// has unquoted them, or evaluate them as arithmetic.
constexpr SecondReader kShellReaders[] = {
    {"eval", Rereads::Arguments},     {"trap", Rereads::Arguments},
    {"let", Rereads::Arguments},      {"[[", Rereads::Arguments},
    {"declare", Rereads::Arguments},  {"typeset", Rereads::Arguments},
    {"local", Rereads::Arguments},    {"sudo", Rereads::Arguments},
    {"doas", Rereads::Arguments},     {"su", Rereads::Arguments},
    {"runuser", Rereads::Arguments},  {"ssh", Rereads::Arguments},
    {"xargs", Rereads::Arguments},    {"watch", Rereads::Arguments},
    {"parallel", Rereads::Arguments}, {"sh", Rereads::AfterDashC},
    {"bash", Rereads::AfterDashC},    {"dash", Rereads::AfterDashC},
    {"ksh", Rereads::AfterDashC},     {"mksh", Rereads::AfterDashC},
    {"zsh", Rereads::AfterDashC},     {"ash", Rereads::AfterDashC},
    {"yash", Rereads::AfterDashC},    {"posh", Rereads::AfterDashC},
    {"busybox", Rereads::AfterDashC}, {"flock", Rereads::AfterDashC},
    {"script", Rereads::AfterDashC},  {"find", Rereads::AfterExec},
    {"env", Rereads::AfterSplit},
};

constexpr SecondReader kCmdReaders[] = {
    {"cmd", Rereads::Arguments},       {"cmd.exe", Rereads::Arguments},
    {"%comspec%", Rereads::Arguments}, {"call", Rereads::Arguments},
    {"start", Rereads::Arguments},     {"for", Rereads::Arguments},
    {"set", Rereads::AfterSlashA},
};

// Whether the word is the option after which the reader reads again.
bool StartsRereading(Rereads after, const std::string& word) {
  const bool shortOptions = word.size() >= 2 && word[0] == '-' && word[1] != '-';
  switch (after) {
    case Rereads::Arguments:
      return true;
    case Rereads::AfterDashC:
      return (shortOptions && word.find('c') != std::string::npos) ||
             word.rfind("--command", 0) == 0;
    case Rereads::AfterExec:
      return word == "-exec" || word == "-execdir" || word == "-ok" || word == "-okdir";
    case Rereads::AfterSplit:
      return (shortOptions && word.find('S') != std::string::npos) ||
             word.rfind("--split-string", 0) == 0;
    case Rereads::AfterSlashA:
      return word.size() >= 2 && word[0] == '/' && (word[1] == 'a' || word[1] == 'A');
  }
  return false;
}

template <size_t N>
const SecondReader* FindReader(const SecondReader (&readers)[N], const std::string& name) {
  for (const SecondReader& reader : readers) {
    if (name == reader.Name) return &reader;
  }
  return nullptr;
}

// Where a simple command stands with its second reader, if it has one.
struct CommandRereading {
  const SecondReader* Reader = nullptr;  // named in this command so far
  bool Again = false;                    // from here on, its words are read again
  bool AfterPipe = false;                // the command reads what a pipe gives it
  bool ValueInPipeline = false;          // a value went to an earlier command of the pipeline
  bool Refused = false;                  // a value went where it is read again
  int Words = 0;                         // the words of the command read so far

  // A word of the command, read whole, and the reader it names, if any.
  void TakeWord(const std::string& word, const SecondReader* reader) {
    ++Words;
    if (Again) return;
    if (Reader != nullptr && StartsRereading(Reader->After, word)) {
      Again = true;
      return;
    }
    if (reader == nullptr) return;
    // A reader after a pipe reads the earlier commands' output, which may
    // hold the value.
    if (AfterPipe && ValueInPipeline) Refused = true;
    Reader = reader;
    Again = reader->After == Rereads::Arguments;
  }
  // Whether a value that stands in the word read so far would be read again.
  bool ReadsAgain(const std::string& wordSoFar) const {
    return Again || (Reader != nullptr && Reader->After != Rereads::Arguments &&
                     !wordSoFar.empty() && StartsRereading(Reader->After, wordSoFar));
  }
  // The end of the command: at a pipe, the next command reads its output.
  void End(bool pipe) {
    const bool valueInPipeline = pipe && ValueInPipeline;
    const bool refused = Refused;
    *this = CommandRereading{};
    AfterPipe = pipe;
    ValueInPipeline = valueInPipeline;
    Refused = refused;
  }
};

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
  char Last = '\0';            // the character read before, outside quotes
  CommandRereading Command;    // the simple command being read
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

// The part of a word after its last slash: the name of a program.
std::string ProgramName(const std::string& word) {
  const size_t slash = word.find_last_of('/');
  return slash == std::string::npos ? word : word.substr(slash + 1);
}

// A word read whole. A command named by a substitution alone ("$SHELL -c")
// may be any shell.
void FinishShellWord(ShellReading& reading) {
  if (reading.Word.empty()) return;
  const SecondReader* reader = FindReader(kShellReaders, ProgramName(reading.Word));
  static constexpr SecondReader kSomeShell{"", Rereads::AfterDashC};
  if (reader == nullptr && reading.Command.Words == 0 && reading.Word[0] == '\0') {
    reader = &kSomeShell;
  }
  reading.Command.TakeWord(reading.Word, reader);
  reading.Word.clear();
}

// A word with a subscript still open, "name[": bash evaluates a subscript as
// arithmetic in an assignment and in every builtin that takes a variable's
// name (read, unset, printf -v, test -v).
bool OpenSubscript(const std::string& word) {
  const size_t open = word.find('[');
  if (open == 0 || open == std::string::npos || !IsNameStart(word[0])) return false;
  for (size_t i = 1; i < open; ++i) {
    if (!IsNameChar(word[i])) return false;
  }
  return word.find(']', open) == std::string::npos;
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
  if (next == '[') {
    reading.Place = ShellPlace::Unknown;  // $[...] is arithmetic
    return text.size();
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
        reading.Command.End(false);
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
  const char last = reading.Last;
  reading.Last = c;
  if (c == '(' && at + 1 < text.size() && text[at + 1] == '(') {
    reading.Place = ShellPlace::Unknown;  // ((...)) is arithmetic
    return text.size();
  }
  reading.InWord = !EndsWord(c);
  if (!reading.InWord) {
    FinishShellWord(reading);
    // A here-string is the input of the command: a shell reads it as one.
    if (c == '<' && text.compare(at, 3, "<<<") == 0 && reading.Command.Reader != nullptr) {
      reading.Command.Again = true;
    }
    const bool twice = at + 1 < text.size() && text[at + 1] == c;
    if (c == '|' && !twice) {
      reading.Command.End(true);
    } else if (c == '|' || (c == '&' && !JoinsOperator(last)) || std::strchr(";()\n", c)) {
      reading.Command.End(false);
      if (twice && (c == '|' || c == '&')) return at + 1;
    }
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

// The value quoted for the place the reading is in; false when it cannot be
// put there safely. A quoted value leaves the reading where it was, within
// a word.
bool QuoteForShell(ShellReading& reading, const std::string& value, std::string& quoted) {
  if (reading.Escaped || reading.Dollar) return false;
  if (reading.Command.ReadsAgain(reading.Word) || OpenSubscript(reading.Word)) return false;
  reading.Command.ValueInPipeline = true;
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
  std::string Word;       // the word read so far, without its quotes
  char Last = '\0';       // the character read before, outside quotes
  CommandRereading Command;
};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A word read whole. Its name is what stands before a switch ("cmd/c"),
// without the directory, in lower case; a switch in the same word counts
// as the next word ("set/a").
void FinishCmdWord(CmdReading& reading) {
  if (reading.Word.empty()) return;
  std::string word = reading.Word;
  reading.Word.clear();
  std::transform(word.begin(), word.end(), word.begin(), Lower);
  const size_t slash = word.find('/', 1);
  const std::string head = word.substr(0, slash);
  const size_t backslash = head.find_last_of('\\');
  const std::string name = backslash == std::string::npos ? head : head.substr(backslash + 1);
  reading.Command.TakeWord(head, FindReader(kCmdReaders, name));
  if (slash != std::string::npos) reading.Command.TakeWord(word.substr(slash), nullptr);
}

// Reads one character (two for "&&" and "||"); returns the index of the
// last character taken.
size_t ReadCmdChar(CmdReading& reading, const std::string& text, size_t at, size_t position) {
  const char c = text[at];
  if (reading.Caret) {
    reading.Caret = false;
    reading.Word.push_back(c);
    return at;
  }
  if (c == '"') {
    reading.InQuotes = !reading.InQuotes;
    reading.QuoteStart = position;
    return at;
  }
  if (c == '%') ++reading.Percents;
  if (reading.InQuotes) {
    reading.Word.push_back(c);
    return at;
  }
  if (c == '^') {
    reading.Caret = true;
    return at;
  }
  const char last = reading.Last;
  reading.Last = c;
  if (std::strchr(" \t,;=&|<>()\n", c) == nullptr) {
    reading.Word.push_back(c);
    return at;
  }
  FinishCmdWord(reading);
  const bool twice = at + 1 < text.size() && text[at + 1] == c;
  if (c == '|' && !twice) {
    reading.Command.End(true);
  } else if (c == '|' || (c == '&' && !JoinsOperator(last)) || std::strchr("()\n", c)) {
    reading.Command.End(false);
    if (twice && (c == '|' || c == '&')) return at + 1;
  }
  return at;
}

// cmd.exe expands "%" even between quotes, a double quote ends them, and a
// line end ends the command: a value holding any of them is refused. Between
// the program's own quotes, backslashes in front of the closing quote are
// doubled, so that a program that splits its command line the C runtime's
// way does not take that quote as part of the value.
bool QuoteForCmd(CmdReading& reading, const std::string& value, std::string& quoted) {
  if (reading.Caret || reading.Percents % 2 != 0) return false;
  std::string wordSoFar = reading.Word;
  std::transform(wordSoFar.begin(), wordSoFar.end(), wordSoFar.begin(), Lower);
  if (reading.Command.ReadsAgain(wordSoFar)) return false;
  reading.Command.ValueInPipeline = true;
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
// So is a value in a quote that the template never closes, and one that a
// later command of its pipeline reads as a command.
template <typename Reading, typename ReadText, typename Quote, typename OpenQuote,
          typename FinishWord>
int Join(const std::vector<DosCommandPiece>& pieces, std::string& command, ReadText readText,
         Quote quote, OpenQuote openQuote, FinishWord finishWord) {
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
  finishWord(reading);  // the last word may name a reader of the pipeline
  if (reading.Command.Refused) result = kCannotQuote;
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
      },
      FinishShellWord);
}

int JoinCmdCommand(const std::vector<DosCommandPiece>& pieces, std::string& command) {
  return Join<CmdReading>(
      pieces, command,
      [](CmdReading& reading, const std::string& text, size_t position) {
        for (size_t at = 0; at < text.size(); ++at) {
          at = ReadCmdChar(reading, text, at, position + at);
        }
      },
      QuoteForCmd,
      [](const CmdReading& reading, size_t& start) {
        start = reading.QuoteStart;
        return reading.InQuotes;
      },
      FinishCmdWord);
}

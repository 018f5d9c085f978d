// shellquote.h: a value as one word for the POSIX shell, taken literally:
// inside single quotes, where only a quote needs care. A quote inside the
// value closes the quoted part, adds an escaped quote and opens a new quoted
// part: it's -> 'it'\''s'.
#pragma once

#include <string>

inline std::string ShellQuoted(const std::string& value) {
  std::string word(1, '\'');
  word.reserve(value.size() + 2);
  for (char c : value) {
    if (c == '\'') {
      word.append({'\'', '\\', '\'', '\''});
    } else {
      word.push_back(c);
    }
  }
  word.push_back('\'');
  return word;
}

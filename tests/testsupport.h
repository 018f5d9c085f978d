// testsupport.h: temporary directories, files, and runs of the built
// program for the end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/tempdir.h"

// One 13-byte record of an index file: length byte, name, then the tail
// bytes given (zeros when none are).
inline std::string IndexRecord(const std::string& name, const std::string& tail = "") {
  std::string record(1, static_cast<char>(name.size()));
  record += name + tail;
  record.resize(13, '\0');
  return record;
}

// The bars around the log's run header and footer, and a pattern for the
// date and time between them.
inline const std::string kLogBarOpen =
    "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB1\xB1\xB1\xB1\xB1\xB1\xB2\xB2\xB2\xB2\xB2\xDB[ ";
inline const std::string kLogBarClose =
    " ]\xDB\xB2\xB2\xB2\xB2\xB2\xB1\xB1\xB1\xB1\xB1\xB1\xB0\xB0\xB0\xB0\xB0\xB0\xB0";
inline const std::string kLogDateTime = R"(\d{1,2}\.\d{1,2}\.\d{4} \d\d:\d\d:\d\d)";

// The text as a regular expression that matches just that text.
std::string RegexEscaped(const std::string& text);

// Every file under a directory with its size, for "nothing was written".
std::string DescribeTree(const std::string& dir);

struct RunResult {
  int ExitCode = -1;
  std::string Output;               // everything on standard output
  std::string Errors;               // everything on standard error
  std::vector<std::string> Screen;  // the final screen: 25 lines
};

// Runs the built program with the shell words `args` in `cwd`, standard
// output not a terminal. `env` is put in front of the command (VAR=value ...).
RunResult RunPennonix(const std::string& args, const std::string& cwd, const std::string& env = "");

// Runs a shell command and returns its exit status; its standard output goes
// to `output`, its standard error to `errors` (or with the output when null).
int RunShell(const std::string& command, std::string* output = nullptr,
             std::string* errors = nullptr);

// A word for the shell that stands for the text literally.
std::string ShellQuote(const std::string& text);

// The path of the built program.
std::string PennonixBinary();

// testsupport.h: temporary directories, files, and runs of the built
// program for the end-to-end tests.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/expected.h"
#include "tests/tempdir.h"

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
// The same for another copy of the program (an installed one).
RunResult RunProgram(const std::string& program, const std::string& args, const std::string& cwd,
                     const std::string& env = "");

// Runs a shell command and returns its exit status; its standard output goes
// to `output`, its standard error to `errors` (or with the output when null).
int RunShell(const std::string& command, std::string* output = nullptr,
             std::string* errors = nullptr);

// A word for the shell that stands for the text literally.
std::string ShellQuote(const std::string& text);

// What real readers make of a ZIP archive.
struct ZipReaders {
  int UnzipTest = -1;    // exit status of Info-ZIP's unzip -t
  std::string Unzipped;  // the comment as unzip -z shows it
  int SevenZip = -1;     // exit status of 7zz t
  std::string Python;    // zipfile: "True" when testzip() finds no fault, .comment in hex
};
ZipReaders ReadZip(const std::string& path);

// The bytes as lower-case hexadecimal digits.
std::string HexBytes(const std::string& bytes);

// A comment as unzip -z shows it: with the line ends of the host.
std::string AsUnzipShows(const std::string& comment);

// The path of the built program.
std::string PennonixBinary();

// Waits until the condition holds, looking every 20 ms; false when it did
// not hold within the limit.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// What a stranger may leave under a name that the program writes.
enum class Planted {
  LinkToFile,     // a symbolic link to the victim
  LinkToMissing,  // a symbolic link to a file that is not there
  LinkToZero,     // to /dev/zero, /dev/null, /dev/full
  LinkToNull,
  LinkToFull,
  Fifo,
  Directory,
  Device,     // a character device that reads zeros (root only)
  SecondName  // a hard link to the victim
};

struct PlantedCase {
  Planted Kind;
  const char* Name;
};

extern const PlantedCase kPlantedCases[9];

// Puts the object under the path, pointing at the victim where it points
// anywhere; false when this system does not allow it.
bool Plant(Planted kind, const std::string& path, const std::string& victim);

// The type, names, link target and content of what the path names, without
// following a link: for "this was left as it was".
std::string DescribeEntry(const std::string& path);

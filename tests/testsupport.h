// testsupport.h: temporary directories, files, a board on disk, real
// archives, and runs of the built program for the end-to-end tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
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

// Makes a real ZIP archive at `path` with Info-ZIP's zip: of the members
// (names of files in `dir`, between blanks), with the options and the
// earlier comment (none when empty). Returns zip's exit status.
int RunZip(const std::string& path, const std::string& dir, const std::string& members,
           const std::string& options = "", const std::string& comment = "");

// A board on disk under a temporary root: the banner root/BANNER.TXT and the
// download directory root/files, which the runs start in.
class DiskBoardTest : public ::testing::Test {
 protected:
  explicit DiskBoardTest(std::string banner = "Downloaded from THE TEST BOARD\r\n")
      : banner_(std::move(banner)) {}
  void SetUp() override;

  std::string Files() const { return root_ / "files"; }
  // Writes the configuration file `name` under the root: the banner line,
  // then `lines`. Returns its path as a word for the shell.
  std::string Config(const std::string& lines, const std::string& name = "PENNONIX.CTL");
  // Runs the built program on that configuration, in the download directory.
  RunResult Run(const std::string& lines, const std::string& env = "");
  // A real ZIP archive of root/payload.txt at the path (a name alone: in the
  // download directory), with the options and the earlier comment. Returns
  // the path.
  std::string Zip(const std::string& path, const std::string& options = "",
                  const std::string& comment = "");

  TempDir root_;

 private:
  std::string banner_;
};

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

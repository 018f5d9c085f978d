// testsupport.cpp: helpers of the end-to-end tests. Processes are started
// through the shell, with their output and status written to files.
#include "tests/testsupport.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

// Runs programs through the shell and reports what they did, plants archives and odd files for
// them, and describes directories and entries as text that a test can compare. The functions that
// start a process build a command string, quote its paths with ShellQuote and end in RunShell,
// which collects output and status through scratch files. DiskBoardTest sits on top: SetUp must
// have made the download directory before Run enters it or Zip writes a bare name into it.
std::string RegexEscaped(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  // The backslash in the replacement is literal and $& stands for the matched character, so a.b
  // becomes a\.b.
  return std::regex_replace(text, special, R"(\$&)");
}

std::string DescribeTree(const std::string& dir) {
  std::string result;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    result += entry.path().string();
    if (entry.is_regular_file()) result += " " + std::to_string(entry.file_size());
    result += "\n";
  }
  return result;
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote closes, an escaped quote follows
      // and a new one opens: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

int RunShell(const std::string& command, std::string* output, std::string* errors) {
  TempDir scratch;
  const std::string out = scratch / "out";
  const std::string err = scratch / "err";
  const std::string status = scratch / "status";
  // The parentheses make the redirections cover a whole list or pipeline, and an exit inside ends
  // only the subshell, so echo still records the status. 2>&1 must follow the output redirection
  // to land in the same file; the empty input keeps a program from waiting for keys.
  const std::string script = "( " + command + " ) >" + ShellQuote(out) + " 2>" +
                             (errors ? ShellQuote(err) : std::string("&1")) +
                             " </dev/null; echo $? >" + ShellQuote(status);
  // system() itself yields the status of the final echo, so -1 here means that no shell could be
  // started; the command's own status comes from the file.
  if (std::system(script.c_str()) == -1) return -1;
  if (output) *output = ReadFile(out);
  if (errors) *errors = ReadFile(err);
  return std::atoi(ReadFile(status).c_str());
}

ZipReaders ReadZip(const std::string& path) {
  ZipReaders readers;
  const std::string quoted = ShellQuote(path);
  readers.UnzipTest = RunShell("unzip -tqq " + quoted);
  // tail drops the first line, in which unzip names the archive, so that the comment is left.
  RunShell("unzip -z " + quoted + " | tail -n +2", &readers.Unzipped);
  readers.SevenZip = RunShell("7zz t -bso0 -bsp0 " + quoted);
  RunShell(
      "python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
      "print(z.testzip() is None, z.comment.hex())' " +
          quoted,
      &readers.Python);
  return readers;
}

std::string HexBytes(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  // unsigned char keeps bytes from 80h up from giving a negative index; 1Ah splits into 1 and 10,
  // which gives 1a.
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

std::string AsUnzipShows(const std::string& comment) {
  std::string shown;
  for (char c : comment) {
    if (c != '\r') shown += c;
  }
  return shown;
}

std::string PennonixBinary() {
  return PENNONIX_BINARY;
}

int RunZip(const std::string& path, const std::string& dir, const std::string& members,
           const std::string& options, const std::string& comment) {
  // A pipeline binds tighter than &&, so nothing is zipped when cd fails, and the status is that
  // of zip, the last in the pipe. A relative path counts from dir; options and members stay
  // unquoted so that the shell splits them.
  std::string command = "cd " + ShellQuote(dir) + " && ";
  if (!comment.empty()) command += "printf '%s' " + ShellQuote(comment) + " | ";
  command +=
      "zip -q " + options + (comment.empty() ? "" : " -z") + " " + ShellQuote(path) + " " + members;
  return RunShell(command);
}

void DiskBoardTest::SetUp() {
  fs::create_directories(Files());
  WriteFile(root_ / "BANNER.TXT", banner_);
}

std::string DiskBoardTest::Config(const std::string& lines, const std::string& name) {
  WriteFile(root_ / name, "BANNERFILE " + root_ / "BANNER.TXT" + "\r\n" + lines);
  return ShellQuote(root_ / name);
}

RunResult DiskBoardTest::Run(const std::string& lines, const std::string& env) {
  return RunPennonix(Config(lines), Files(), env);
}

std::string DiskBoardTest::Zip(const std::string& path, const std::string& options,
                               const std::string& comment) {
  const std::string whole = path.find('/') == std::string::npos ? Files() + "/" + path : path;
  EXPECT_EQ(RunZip(whole, root_.Path().string(), "payload.txt", options, comment), 0) << whole;
  return whole;
}

RunResult RunPennonix(const std::string& args, const std::string& cwd, const std::string& env) {
  return RunProgram(PennonixBinary(), args, cwd, env);
}

RunResult RunProgram(const std::string& program, const std::string& args, const std::string& cwd,
                     const std::string& env) {
  RunResult result;
  result.ExitCode =
      RunShell("cd " + ShellQuote(cwd) + " && " + env + " " + ShellQuote(program) + " " + args,
               &result.Output, &result.Errors);
  std::istringstream lines(result.Output);
  std::string line;
  while (std::getline(lines, line)) result.Screen.push_back(line);
  return result;
}

const PlantedCase kPlantedCases[9] = {
    {Planted::LinkToFile, "link to a file"},
    {Planted::LinkToMissing, "link to a missing file"},
    {Planted::LinkToZero, "link to /dev/zero"},
    {Planted::LinkToNull, "link to /dev/null"},
    {Planted::LinkToFull, "link to /dev/full"},
    {Planted::Fifo, "FIFO"},
    {Planted::Directory, "directory"},
    {Planted::Device, "device"},
    {Planted::SecondName, "second name of a file"},
};

// Each of these system calls fails when the path already exists, so an entry that is there is not
// replaced and the result is false.
bool Plant(Planted kind, const std::string& path, const std::string& victim) {
  switch (kind) {
    case Planted::LinkToFile:
      return symlink(victim.c_str(), path.c_str()) == 0;
    case Planted::LinkToMissing:
      return symlink((victim + ".gone").c_str(), path.c_str()) == 0;
    case Planted::LinkToZero:
      return symlink("/dev/zero", path.c_str()) == 0;
    case Planted::LinkToNull:
      return symlink("/dev/null", path.c_str()) == 0;
    case Planted::LinkToFull:
      return symlink("/dev/full", path.c_str()) == 0;
    case Planted::Fifo:
      return mkfifo(path.c_str(), 0666) == 0;
    case Planted::Directory:
      return mkdir(path.c_str(), 0777) == 0;
    case Planted::Device:
      return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    case Planted::SecondName:
      return link(victim.c_str(), path.c_str()) == 0;
  }
  return false;
}

std::string DescribeEntry(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return "nothing";
  std::string text = "mode " + std::to_string(info.st_mode) + " names " +
                     std::to_string(info.st_nlink) + " owner " + std::to_string(info.st_uid) + ":" +
                     std::to_string(info.st_gid);
  if (S_ISLNK(info.st_mode)) text += " -> " + fs::read_symlink(path).string();
  // Only a regular file is read: opening a FIFO would wait for a writer, and a device of zeros
  // never ends.
  if (S_ISREG(info.st_mode)) text += " content " + ReadFile(path);
  return text;
}

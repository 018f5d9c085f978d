// testsupport.cpp: helpers of the end-to-end tests. Processes are started
// through the shell, with their output and status written to files.
#include "tests/testsupport.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;

std::string RegexEscaped(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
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
  const std::string script = "( " + command + " ) >" + ShellQuote(out) + " 2>" +
                             (errors ? ShellQuote(err) : std::string("&1")) +
                             " </dev/null; echo $? >" + ShellQuote(status);
  if (std::system(script.c_str()) == -1) return -1;
  if (output) *output = ReadFile(out);
  if (errors) *errors = ReadFile(err);
  return std::atoi(ReadFile(status).c_str());
}

std::string PennonixBinary() {
  return PENNONIX_BINARY;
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

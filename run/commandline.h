// commandline.h: the options and the operands of the command line:
// pennonix [OPTION]... [CONFIG], or
// pennonix --stamp [OPTION]... [--config FILE] PATH...
#pragma once

#include <string>
#include <vector>

struct CommandLineRecord {
  bool Help = false;     // --help: usage and options
  bool Version = false;  // --version
  bool Check = false;    // --check: report what the configuration says
  bool DryRun = false;   // --dry-run: the pass without packers or writes
  bool Quiet = false;    // --quiet: the final screen only after trouble
  bool Strict = false;   // --strict: a pass that had problems ends with 2
  bool Stamp = false;    // --stamp: the named files instead of the areas
  bool HasConfig = false;
  std::string ConfigArg;           // the configuration file, when given
  std::vector<std::string> Paths;  // --stamp: the files to stamp
};

extern CommandLineRecord CommandLine;

// Fills CommandLine from the arguments. A mistake (an unknown option, a
// second operand, two modes at once) is reported with the short usage on
// standard error and ends the program with exit code 1.
void ReadCommandLine();

// The program answers in plain lines instead of its screen (--check,
// --dry-run, --stamp).
bool ReportsInLines();

// The configuration file of the run: CONFIG, or the default one.
std::string ConfigFileOfRun();

// The exit code of a pass that ended as designed (0): 2 under --strict
// when the pass had problems.
int PassExitCode();

// --help and --version: print and end with exit code 0.
[[noreturn]] void PrintHelp();
[[noreturn]] void PrintVersion();

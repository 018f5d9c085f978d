// commandline.h: the options and the operand of the command line:
// pennonix [OPTION]... [CONFIG].
#pragma once

#include <string>

struct CommandLineRecord {
  bool Help = false;     // --help: usage and options
  bool Version = false;  // --version
  bool Check = false;    // --check: report what the configuration says
  bool DryRun = false;   // --dry-run: the pass without packers or writes
  bool Quiet = false;    // --quiet: the final screen only after trouble
  bool HasConfig = false;
  std::string ConfigArg;  // CONFIG, the configuration file, when given
};

extern CommandLineRecord CommandLine;

// Fills CommandLine from the arguments. A mistake (an unknown option, a
// second operand, two modes at once) is reported with the short usage on
// standard error and ends the program with exit code 1.
void ReadCommandLine();

// The program answers in plain lines instead of its screen (--check,
// --dry-run).
bool ReportsInLines();

// The configuration file of the run: CONFIG, or the default one.
std::string ConfigFileOfRun();

// --help and --version: print and end with exit code 0.
[[noreturn]] void PrintHelp();
[[noreturn]] void PrintVersion();

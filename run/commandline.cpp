// commandline.cpp: the sysop's command line. Options come first; "--" ends
// them, so that a configuration path beginning with "-" can follow. A lone
// "-" is an operand.
#include "run/commandline.h"

#include "config/configfile.h"
#include "log/logfile.h"
#include "platform/dosservices.h"

CommandLineRecord CommandLine;

namespace {

struct OptionEntry {
  const char* Name;
  bool CommandLineRecord::*Flag;
};

const OptionEntry kOptions[] = {
    {"--help", &CommandLineRecord::Help},   {"--version", &CommandLineRecord::Version},
    {"--check", &CommandLineRecord::Check}, {"--dry-run", &CommandLineRecord::DryRun},
    {"--quiet", &CommandLineRecord::Quiet},
};

const char* const kUsage = "Usage: pennonix [OPTION]... [CONFIG]";

[[noreturn]] void UsageError(const std::string& problem) {
  DosSetScreenUse(DosScreenUse::Unused);
  DosPrintLine("pennonix: " + problem, true);
  DosPrintLine(kUsage, true);
  DosPrintLine("Try 'pennonix --help' for more information.", true);
  DosExit(1);
}

bool SetOption(const std::string& word) {
  for (const OptionEntry& option : kOptions) {
    if (word == option.Name) {
      CommandLine.*option.Flag = true;
      return true;
    }
  }
  return false;
}

void PrintLines(const char* const* lines) {
  for (; *lines != nullptr; ++lines) DosPrintLine(*lines);
}

}  // namespace

void ReadCommandLine() {
  bool optionsEnded = false;
  for (int i = 1; i <= DosArgCount(); ++i) {
    const std::string word = DosArg(i);
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
      if (!SetOption(word)) UsageError("unknown option '" + word + "'");
    } else if (CommandLine.HasConfig) {
      UsageError("extra operand '" + word + "' (options come before CONFIG)");
    } else {
      CommandLine.HasConfig = true;
      CommandLine.ConfigArg = word;
      // Options come before CONFIG: whatever follows it is an operand.
      optionsEnded = true;
    }
  }
  if (CommandLine.Help || CommandLine.Version) return;
  const int modes = int{CommandLine.Check} + int{CommandLine.DryRun} + int{CommandLine.Quiet};
  if (modes > 1) UsageError("--check, --dry-run and --quiet exclude each other");
}

bool ReportsInLines() {
  return CommandLine.Check || CommandLine.DryRun;
}

std::string ConfigFileOfRun() {
  return CommandLine.HasConfig ? CommandLine.ConfigArg : DefaultConfigPath();
}

void PrintHelp() {
  static const char* const kHelp[] = {
      kUsage,
      "Stamps the board's banner into every archive of its download areas: each",
      "archive whose extension matches a packer of the configuration file CONFIG",
      "is handed to that packer's command.",
      "",
      "  --check    read the configuration and the file-area list as a run would,",
      "             print what was understood and every line a run would ignore",
      "             or misread; write nothing, start nothing",
      "  --dry-run  make the pass without starting a packer or writing a file,",
      "             and print each command that would run",
      "  --quiet    print nothing when the run went through without a problem;",
      "             print the final screen and the problems' lines when",
      "             anything went wrong (for cron)",
      "  --help     print this help and end",
      "  --version  print the version and end",
      "  --         end of the options (for a CONFIG that begins with \"-\")",
      "",
      nullptr};
  DosSetScreenUse(DosScreenUse::Unused);
  PrintLines(kHelp);
  if (SystemConfigPath().empty()) {
    DosPrintLine("Without CONFIG the program reads PENNONIX.CTL beside itself.");
  } else {
    DosPrintLine("Without CONFIG the program reads PENNONIX.CTL beside itself or, when");
    DosPrintLine("there is none, " + SystemConfigPath() + ".");
  }
  static const char* const kExitCodes[] = {
      "",
      "Exit codes: 0 the pass ran (also when ended with Esc), or --check found",
      "nothing; 1 the configuration, the banner or the file-area list cannot be",
      "used, no packer is configured, --check found something, or the command",
      "line is wrong; 255 Ctrl-C or a termination signal; any other code is a",
      "runtime error (for example 101: the disk is full).",
      nullptr};
  PrintLines(kExitCodes);
  DosExit(0);
}

void PrintVersion() {
  DosSetScreenUse(DosScreenUse::Unused);
  // The version as the log and the main screen show it, without its "v".
  const std::string version = VersionText;
  DosPrintLine("pennonix " + (version.empty() || version[0] != 'v' ? version : version.substr(1)));
  DosExit(0);
}

// commandline.cpp: the sysop's command line. Options come first; "--" ends
// them, so that a configuration path (or, with --stamp, a file) beginning
// with "-" can follow. A lone "-" is an operand.
#include "run/commandline.h"

#include "config/configfile.h"
#include "config/runproblems.h"
#include "log/logfile.h"
#include "platform/dosservices.h"

// Turns the program's arguments into one global record, which the run then consults for its modes,
// its configuration path and its exit code. ReadCommandLine comes first and is meant to run once:
// it walks the words from left to right, fills the record, and then checks that the modes fit
// together. A wrong command line ends the program inside the helpers with code 1, so a caller that
// gets control back has a usable record.
CommandLineRecord CommandLine;

namespace {

struct OptionEntry {
  const char* Name;
  bool CommandLineRecord::*Flag;
};

// Only options without a value belong here; --config takes one and is matched in ReadConfigOption.
// A new flag also needs its line in PrintHelp, which is written by hand.
const OptionEntry kOptions[] = {
    {"--help", &CommandLineRecord::Help},   {"--version", &CommandLineRecord::Version},
    {"--check", &CommandLineRecord::Check}, {"--dry-run", &CommandLineRecord::DryRun},
    {"--quiet", &CommandLineRecord::Quiet}, {"--strict", &CommandLineRecord::Strict},
    {"--stamp", &CommandLineRecord::Stamp},
};

const char* const kUsage = "Usage: pennonix [OPTION]... [CONFIG]";
const char* const kStampUsage = "  or:  pennonix --stamp [OPTION]... [--config FILE] PATH...";
const char* const kConfigOption = "--config";

// Callers rely on this not returning: SetConfig, for one, would otherwise overwrite the first path
// with the second.
[[noreturn]] void UsageError(const std::string& problem) {
  DosSetScreenUse(DosScreenUse::Unused);
  DosPrintLine("pennonix: " + problem, true);
  DosPrintLine(kUsage, true);
  DosPrintLine(kStampUsage, true);
  DosPrintLine("Try 'pennonix --help' for more information.", true);
  DosExit(1);
}

// Only the whole word matches, so "--che" and "--check=1" are unknown. Giving a flag twice changes
// nothing.
bool SetOption(const std::string& word) {
  for (const OptionEntry& option : kOptions) {
    if (word == option.Name) {
      CommandLine.*option.Flag = true;
      return true;
    }
  }
  return false;
}

// The array must end with nullptr; an empty string prints a blank line and does not end it.
void PrintLines(const char* const* lines) {
  for (; *lines != nullptr; ++lines) DosPrintLine(*lines);
}

// HasConfig is kept apart from the path, so that an empty path still counts as given and a second
// one is refused.
void SetConfig(const std::string& path) {
  if (CommandLine.HasConfig) UsageError("a second configuration file '" + path + "'");
  CommandLine.HasConfig = true;
  CommandLine.ConfigArg = path;
}

// --config FILE or --config=FILE; true when the word is that option. `i`
// moves past the file's word.
bool ReadConfigOption(const std::string& word, int& i) {
  const std::string withValue = std::string(kConfigOption) + "=";
  // "--config=a=b" gives the path "a=b", and "--config=" an empty one; "--configX" matches neither
  // form.
  if (word.compare(0, withValue.size(), withValue) == 0) {
    SetConfig(word.substr(withValue.size()));
    return true;
  }
  if (word != kConfigOption) return false;
  if (i == DosArgCount()) UsageError("option '--config' needs a FILE");
  // The next word is taken whatever it looks like, even "--" or "--check". Advancing the caller's
  // index keeps it from being read again as an operand.
  SetConfig(DosArg(++i));
  return true;
}

void CheckModes() {
  const int modes = int{CommandLine.Check} + int{CommandLine.DryRun} + int{CommandLine.Quiet};
  // --check with --quiet adds up to 2 and is refused. Under --stamp the sum is not judged, since
  // --quiet is allowed there; the next test catches the other two.
  if (modes > 1 && !CommandLine.Stamp) {
    UsageError("--check, --dry-run and --quiet exclude each other");
  }
  if (CommandLine.Stamp && (CommandLine.Check || CommandLine.DryRun)) {
    UsageError("--stamp excludes --check and --dry-run");
  }
  if (CommandLine.Strict && (CommandLine.Check || CommandLine.DryRun)) {
    UsageError("--strict is for a run that stamps: it excludes --check and --dry-run");
  }
  if (CommandLine.Stamp && CommandLine.Paths.empty()) UsageError("--stamp needs a PATH");
}

}  // namespace

// Order matters: --stamp works only ahead of the first operand. In "A.ZIP --stamp", A.ZIP becomes
// the configuration and --stamp an extra operand.
void ReadCommandLine() {
  bool optionsEnded = false;
  for (int i = 1; i <= DosArgCount(); ++i) {
    const std::string word = DosArg(i);
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && word.size() > 1 && word[0] == '-') {
      if (!ReadConfigOption(word, i) && !SetOption(word)) {
        UsageError("unknown option '" + word + "'");
      }
    } else if (CommandLine.Stamp) {
      // Options come before the files: every word from here on is one.
      CommandLine.Paths.push_back(word);
      optionsEnded = true;
    } else if (CommandLine.HasConfig) {
      // Also reached by "--config A B", where the option has already supplied the configuration.
      UsageError("extra operand '" + word + "' (options come before CONFIG)");
    } else {
      SetConfig(word);
      // Options come before CONFIG: whatever follows it is an operand.
      optionsEnded = true;
    }
  }
  // Help and version win over contradictory modes, but an unknown option has already failed in the
  // loop.
  if (CommandLine.Help || CommandLine.Version) return;
  CheckModes();
}

bool ReportsInLines() {
  return CommandLine.Check || CommandLine.DryRun || CommandLine.Stamp;
}

// The count is read at the call, so ask after the pass: three problems give 2 with --strict and 0
// without.
int PassExitCode() {
  return CommandLine.Strict && RunProblemCount > 0 ? 2 : 0;
}

std::string ConfigFileOfRun() {
  return CommandLine.HasConfig ? CommandLine.ConfigArg : DefaultConfigPath();
}

void PrintHelp() {
  static const char* const kHelp[] = {
      kUsage,
      kStampUsage,
      "Stamps the board's banner into every archive of its download areas: each",
      "archive whose extension matches a packer of the configuration file CONFIG",
      "is handed to that packer's command. With --stamp, only the files PATH...",
      "",
      "  --config FILE  the configuration file (the same as CONFIG)",
      "  --check    read the configuration and the file-area list as a run would,",
      "             print what was understood and every line a run would ignore",
      "             or misread; write nothing, start nothing",
      "  --dry-run  make the pass without starting a packer or writing a file,",
      "             and print each command that would run",
      "  --quiet    print nothing when the run went through without a problem;",
      "             print the final screen and the problems' lines when",
      "             anything went wrong (for cron); with --stamp, only the",
      "             lines of the files that could not be stamped",
      "  --strict   end with exit code 2 when the pass had a problem (each line",
      "             that --quiet prints after the screen)",
      "  --stamp    stamp only the files PATH..., each where it lies, as the pass",
      "             would; no screen, one line per file",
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
      "Exit codes: 0 the pass ran (also when ended with Esc), --check found",
      "nothing, or --stamp stamped every file (or found the banner there, or no",
      "packer for its extension); 1 the configuration, the banner or the",
      "file-area list cannot be used, no packer is configured, --check found",
      "something, or the command line is wrong; 2 --stamp could not stamp a",
      "file, or --strict and the pass had a problem; 255 Ctrl-C or a",
      "termination signal; any other code is a runtime error (for example 101:",
      "the disk is full).",
      nullptr};
  PrintLines(kExitCodes);
  DosExit(0);
}

void PrintVersion() {
  DosSetScreenUse(DosScreenUse::Unused);
  // The version as the log and the main screen show it, without its "v".
  const std::string version = VersionText;
  // "v1.2" prints as "pennonix 1.2"; a text without the "v" is printed unchanged.
  DosPrintLine("pennonix " + (version.empty() || version[0] != 'v' ? version : version.substr(1)));
  DosExit(0);
}

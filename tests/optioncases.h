// optioncases.h: the command-line options with their output and exit code,
// for the built and for the installed program alike.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/testsupport.h"

// Checks the command line from outside, by starting a program and looking at its exit code and its
// two output streams. Each OptionCase in the table holds arguments and expected texts with "$D" in
// place of a directory; ExpectOptionCase makes that directory, puts its path into all three texts
// through WithDir, runs the program and compares. The caller passes the program, so one table
// serves several builds.
struct OptionCase {
  const char* Name;
  std::string Args;  // "$D" stands for a directory with a clean configuration
  int ExitCode;
  std::string Output;  // a text that standard output holds; "" for none at all
  std::string Errors;  // a text that standard error holds; "" for none at all
};

// googletest finds this overload through the type's namespace and shows the case's name in place
// of its raw bytes.
inline void PrintTo(const OptionCase& option, std::ostream* out) {
  *out << option.Name;
}

// Texts are parts to be found, so a case need not repeat a whole help page, but an empty one
// demands silence on that stream. A refused command line has its message on standard error, while
// the report of --check stays on standard output even when the exit code is 1, as for
// "$D/none.ctl". OTHER.CTL is never created: the cases that name it must fail on the arguments
// alone.
inline const OptionCase kOptionCases[] = {
    {"Help", "--help", 0, "Usage: pennonix [OPTION]... [CONFIG]\n", ""},
    {"HelpNamesTheOptions", "--help", 0, "  --dry-run  make the pass", ""},
    {"Version", "--version", 0, "pennonix 1.00\n", ""},
    {"VersionBeforeAConfig", "--version $D/PENNONIX.CTL", 0, "pennonix 1.00\n", ""},
    {"UnknownOption", "--bogus", 1, "",
     "pennonix: unknown option '--bogus'\nUsage: pennonix [OPTION]... [CONFIG]\n"},
    {"ShortOptionsAreUnknown", "-q", 1, "", "unknown option '-q'"},
    {"SecondOperand", "$D/PENNONIX.CTL $D/OTHER.CTL", 1, "", "extra operand '$D/OTHER.CTL'"},
    {"OptionAfterConfig", "$D/PENNONIX.CTL --check", 1, "", "extra operand '--check'"},
    {"TwoModes", "--check --dry-run $D/PENNONIX.CTL", 1, "", "exclude each other"},
    {"QuietAndCheck", "--quiet --check $D/PENNONIX.CTL", 1, "", "exclude each other"},
    {"CheckOfACleanConfiguration", "--check $D/PENNONIX.CTL", 0, "A run would work as written.\n",
     ""},
    {"DashDashEndsTheOptions", "--check -- $D/-odd.ctl", 0, "Configuration file: $D/-odd.ctl\n",
     ""},
    {"DryRun", "--dry-run $D/PENNONIX.CTL", 0, "1 command would run; nothing was started", ""},
    {"QuietCleanRun", "--quiet $D/PENNONIX.CTL", 0, "", ""},
    {"StrictCleanRun", "--quiet --strict $D/PENNONIX.CTL", 0, "", ""},
    {"StrictAndCheck", "--strict --check $D/PENNONIX.CTL", 1, "", "excludes --check"},
    {"ConfigOption", "--check --config $D/PENNONIX.CTL", 0, "Configuration file: $D/PENNONIX.CTL\n",
     ""},
    {"ConfigOptionWithItsValue", "--check --config=$D/-odd.ctl", 0,
     "Configuration file: $D/-odd.ctl\n", ""},
    {"ConfigOptionAfterAnother", "--config $D/PENNONIX.CTL --quiet", 0, "", ""},
    {"ConfigOptionAndOperand", "--config $D/PENNONIX.CTL $D/OTHER.CTL", 1, "",
     "extra operand '$D/OTHER.CTL'"},
    {"ConfigOptionTwice", "--config $D/PENNONIX.CTL --config $D/OTHER.CTL", 1, "",
     "a second configuration file '$D/OTHER.CTL'"},
    {"StampWithoutPath", "--stamp --config $D/PENNONIX.CTL", 1, "", "--stamp needs a PATH"},
    {"StampAndDryRun", "--stamp --dry-run $D/A.ZIP", 1, "",
     "--stamp excludes --check and --dry-run"},
    {"StampOfAFile", "--stamp --config $D/PENNONIX.CTL $D/A.ZIP", 0, "$D/A.ZIP: stamped\n", ""},
    {"StampQuiet", "--stamp --quiet --config=$D/PENNONIX.CTL -- $D/A.ZIP", 0, "", ""},
    {"HelpNamesStamp", "--help", 0, "  or:  pennonix --stamp [OPTION]... [--config FILE] PATH...\n",
     ""},
    {"ConfigOptionWithoutFile", "--check --config", 1, "", "option '--config' needs a FILE"},
    {"CheckWithoutConfigurationFile", "--check $D/none.ctl", 1,
     "$D/none.ctl: cannot be opened: a run stops (\"Config-Datei nicht vorhanden.\")", ""},
};

// Replaces every "$D", searching again from the start each time: "$D/A.ZIP" with "/tmp/x" gives
// "/tmp/x/A.ZIP". The directory itself must not contain "$D", or the loop would never end. The
// text is taken by value, so the shared table stays unchanged.
inline std::string WithDir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("$D")) != std::string::npos;) text.replace(at, 2, dir);
  return text;
}

// Runs the case with `program` in a directory with a clean configuration
// (one packer, which succeeds, on the one archive there).
inline void ExpectOptionCase(const std::string& program, const OptionCase& option) {
  TempDir dir;
  const std::string d = dir.Path().string();
  // The command `true` ignores its arguments and exits with 0, so the packer succeeds although
  // A.ZIP holds plain text.
  const std::string config = "ARC   ZIP true @NAME@\r\n";
  WriteFile(dir / "PENNONIX.CTL", config);
  WriteFile(dir / "-odd.ctl", config);
  WriteFile(dir / "A.ZIP", "not really a zip");
  const RunResult run = RunProgram(program, WithDir(option.Args, d), d);
  // Both streams go into the failure message, since a wrong exit code is mostly explained by what
  // the program printed.
  EXPECT_EQ(run.ExitCode, option.ExitCode) << run.Output << run.Errors;
  const std::string output = WithDir(option.Output, d);
  const std::string errors = WithDir(option.Errors, d);
  // Emptiness needs its own comparison: a search for "" succeeds at position 0 in any output and
  // would let unexpected text pass.
  if (output.empty()) {
    EXPECT_EQ(run.Output, "");
  } else {
    EXPECT_NE(run.Output.find(output), std::string::npos) << run.Output;
  }
  if (errors.empty()) {
    EXPECT_EQ(run.Errors, "");
  } else {
    EXPECT_NE(run.Errors.find(errors), std::string::npos) << run.Errors;
  }
  // Lines only: never the screen.
  EXPECT_EQ(run.Output.find("ViELEN DANK"), std::string::npos) << run.Output;
}

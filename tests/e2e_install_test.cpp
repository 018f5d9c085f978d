// End-to-end tests of the installed program (installed by the ctest fixture
// into a prefix of its own, and into a DESTDIR): what `cmake --install`
// puts in place, the options, the system configuration file, the man page
// and the samples.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/optioncases.h"
#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kInstallDir = PENNONIX_INSTALL_DIR;
const std::string kPrefix = kInstallDir + "/prefix";
const std::string kProgram = kPrefix + "/bin/pennonix";
const std::string kDocDir = kPrefix + "/share/doc/pennonix";

// Every installed file with whether it may be run, in the prefix and under
// the DESTDIR alike.
TEST(Installed, FilesInPlace) {
  const struct {
    const char* Path;
    bool Executable;
  } files[] = {
      {"bin/pennonix", true},
      {"share/man/man1/pennonix.1.gz", false},
      {"share/doc/pennonix/PENNONIX.CTL", false},
      {"share/doc/pennonix/FILEAREA.CTL", false},
      {"share/doc/pennonix/pennonix.service", false},
      {"share/doc/pennonix/pennonix.timer", false},
      {"share/doc/pennonix/pennonix.cron", false},
      {"share/doc/pennonix/copyright", false},
      {"share/doc/pennonix/changelog.gz", false},
      {"etc/logrotate.d/pennonix", false},
  };
  for (const std::string& root : {kPrefix, kInstallDir + "/destdir" + kPrefix}) {
    for (const auto& file : files) {
      const fs::path path = root + "/" + file.Path;
      ASSERT_TRUE(fs::is_regular_file(path)) << path;
      const bool executable =
          (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
      EXPECT_EQ(executable, file.Executable) << path;
    }
  }
  // Nothing is put into the configuration directory: the sysop copies the
  // sample there.
  EXPECT_FALSE(fs::exists(kPrefix + "/etc/pennonix/PENNONIX.CTL.dist"));
}

class InstalledOptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(InstalledOptionTest, OutputAndExitCode) {
  ExpectOptionCase(kProgram, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Options, InstalledOptionTest, ::testing::ValuesIn(kOptionCases),
                         [](const auto& param) { return std::string(param.param.Name); });

// Without CONFIG: PENNONIX.CTL beside the program first, else the one under
// the prefix's configuration directory; never a stop for a file beside the
// program that is not there. One test, as it changes the shared prefix.
TEST(Installed, SystemConfigurationWhenNoneIsBesideTheProgram) {
  const std::string system = kPrefix + "/etc/pennonix/PENNONIX.CTL";
  const std::string beside = kPrefix + "/bin/PENNONIX.CTL";
  fs::remove(beside);
  fs::remove(system);
  TempDir area;
  RunResult run = RunProgram(kProgram, "--check", area.Path().string());
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Output.substr(0, run.Output.find('\n')), "Configuration file: " + system);

  fs::create_directories(kPrefix + "/etc/pennonix");
  WriteFile(system, "ARC   ZIP true\r\n");
  run = RunProgram(kProgram, "--check", area.Path().string());
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(run.Output.substr(0, run.Output.find('\n')), "Configuration file: " + system);
  // A run reads it too.
  WriteFile(area / "A.ZIP", "archive");
  run = RunProgram(kProgram, "", area.Path().string());
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  ASSERT_EQ(run.Screen.size(), 25u) << run.Output;
  EXPECT_NE(run.Screen[12].find("ZIP [    1]"), std::string::npos) << run.Output;

  WriteFile(beside, "ARC   ARJ true\r\n");
  run = RunProgram(kProgram, "--check", area.Path().string());
  EXPECT_EQ(run.Output.substr(0, run.Output.find('\n')), "Configuration file: " + beside);
  EXPECT_NE(run.Output.find("  1. \"ARJ\" true\n"), std::string::npos) << run.Output;
  fs::remove(beside);
  fs::remove(system);
}

// The man page renders in the man macros without a single warning, and
// covers the options and every keyword.
TEST(Installed, ManPageRendersWithoutWarnings) {
  std::string page;
  ASSERT_EQ(RunShell("gzip -dc " + ShellQuote(kPrefix + "/share/man/man1/pennonix.1.gz"), &page),
            0);
  TempDir dir;
  WriteFile(dir / "pennonix.1", page);
  std::string output;
  std::string warnings;
  EXPECT_EQ(RunShell("groff -man -ww -z " + ShellQuote(dir / "pennonix.1"), &output, &warnings), 0);
  EXPECT_EQ(warnings, "");
  EXPECT_EQ(output, "");
  for (const char* text :
       {"\\-\\-check",     "\\-\\-dry\\-run", "\\-\\-quiet", "\\-\\-help",   "\\-\\-version",
        "\\-\\-strict",    "\\-\\-config",    "BANNERFILE",  "FASTER",       "FILEAREACTL",
        "ARC   ",          "LOGFILE",         "LOGLEVEL",    "DOWNLOAD",     "FILES.PNX",
        ".SH EXIT STATUS", ".SH MESSAGES",    ".SH FILES",   ".SH EXAMPLES", kPrefix.c_str()}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
}

// The samples name this install's program and configuration, and the sample
// configuration with its paths pointing at a real board works as written.
TEST(Installed, SamplesFitTheInstall) {
  const std::string program = kPrefix + "/bin/pennonix --quiet";
  const std::string service = ReadFile(kDocDir + "/pennonix.service");
  // A night with problems fails the unit, for OnFailure= and monitoring.
  EXPECT_NE(service.find("\nExecStart=" + program + " --strict\n"), std::string::npos) << service;
  // A stop must reach the program only, which lets its packer finish.
  EXPECT_NE(service.find("\nKillMode=mixed\n"), std::string::npos) << service;
  EXPECT_NE(ReadFile(kDocDir + "/pennonix.cron").find(" root " + program + "\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(kDocDir + "/pennonix.timer").find("\nOnCalendar="), std::string::npos);
  // The rotation is for the log that the sample configuration names, and
  // logrotate takes it as it is.
  const std::string rotation = kPrefix + "/etc/logrotate.d/pennonix";
  EXPECT_NE(ReadFile(kDocDir + "/PENNONIX.CTL").find("\nLOGFILE /var/log/pennonix.log\n"),
            std::string::npos);
  EXPECT_NE(ReadFile(rotation).find("\n/var/log/pennonix.log {\n"), std::string::npos);
  if (RunShell("command -v logrotate >/dev/null") == 0) {
    TempDir state;
    std::string output;
    EXPECT_EQ(RunShell("logrotate --debug --state " + ShellQuote(state / "status") + " " +
                           ShellQuote(rotation),
                       &output),
              0)
        << output;
    EXPECT_EQ(output.find("error"), std::string::npos) << output;
  }
  EXPECT_NE(ReadFile(kDocDir + "/PENNONIX.CTL").find(kPrefix + "/etc/pennonix/PENNONIX.CTL"),
            std::string::npos);

  TempDir board;
  const std::string b = board.Path().string();
  fs::create_directories(board / "files/games");
  fs::create_directories(board / "files/tools");
  fs::create_directories(board / "log");
  WriteFile(board / "BANNER.TXT", "banner\r\n");
  ASSERT_EQ(RunShell("sed 's|/srv/bbs|" + b + "|g' " + ShellQuote(kDocDir + "/FILEAREA.CTL") +
                     " >" + ShellQuote(board / "FILEAREA.CTL")),
            0);
  ASSERT_EQ(
      RunShell("sed 's|/srv/bbs|" + b + "|g; s|/var/log|" + b + "/log|' " +
               ShellQuote(kDocDir + "/PENNONIX.CTL") + " >" + ShellQuote(board / "PENNONIX.CTL")),
      0);
  const RunResult run = RunProgram(kProgram, "--check " + ShellQuote(board / "PENNONIX.CTL"), b);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_NE(run.Output.find("Packers: 3\n"), std::string::npos) << run.Output;
}

}  // namespace

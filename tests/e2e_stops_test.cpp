// End-to-end tests of the stops that depend on the host: a configuration
// the operating system does not let the program read, and the one beside
// the program. The others are tested on the host held in memory
// (tests/memory/stops_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testsupport.h"

namespace {

// Root reads any file, so as root the program runs as an ordinary user here.
TEST(Stops, UnreadableConfiguration) {
  TempDir dir;
  WriteFile(dir / "PENNONIX.CTL", "ARC   ZIP zip\r\n");
  RunShell("chmod 000 " + ShellQuote(dir / "PENNONIX.CTL"));
  const bool root = RunShell("test \"$(id -u)\" = 0") == 0;
  const RunResult run =
      RunPennonix(ShellQuote(dir / "PENNONIX.CTL"), dir.Path().string(),
                  root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "");
  EXPECT_EQ(run.ExitCode, 1) << run.Output << run.Errors;
  ASSERT_GE(run.Screen.size(), 2u);
  EXPECT_EQ(run.Screen[1], kNoConfig);
}

// Without an argument the configuration is the one beside the program; a
// second operand is a mistake of the command line, and nothing is painted.
TEST(Stops, ConfigurationBesideTheProgram) {
  TempDir dir;
  std::filesystem::copy_file(PennonixBinary(), dir / "pennonix");
  RunShell("chmod +x " + ShellQuote(dir / "pennonix"));
  WriteFile(dir / "PENNONIX.CTL", "BANNERFILE /no/such/banner\r\n");
  TempDir elsewhere;
  std::string output;
  const int code = RunShell(
      "cd " + ShellQuote(elsewhere.Path().string()) + " && " + ShellQuote(dir / "pennonix"),
      &output);
  EXPECT_EQ(code, 1);
  EXPECT_NE(output.find(kNoBanner), std::string::npos) << output;
  std::string errors;
  const int withTwo = RunShell(
      ShellQuote(dir / "pennonix") + " " + ShellQuote(dir / "PENNONIX.CTL") + " /no/such/config",
      &output, &errors);
  EXPECT_EQ(withTwo, 1);
  EXPECT_EQ(output, "");
  EXPECT_NE(errors.find("extra operand '/no/such/config'"), std::string::npos) << errors;
  WriteFile(dir / "PENNONIX.CTL", "");
  std::filesystem::remove(dir / "PENNONIX.CTL");
  EXPECT_EQ(RunShell(ShellQuote(dir / "pennonix"), &output), 1);
  EXPECT_NE(output.find(kNoConfig), std::string::npos) << output;
}

}  // namespace

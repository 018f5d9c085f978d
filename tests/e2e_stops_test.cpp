// End-to-end tests of the stops before the pass: the built program on real
// files, its final screen as printed without a terminal, and its exit code.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testsupport.h"

namespace {

const char* const kNoConfig = "Config-Datei nicht vorhanden.";
const char* const kNoBanner = "DER ANGEGEBENE BANNER KONNTE NiCHT GEOEFFNET WERDEN.";
const char* const kNoList = "DiE ANGEGEBEN FiLEAREA.CTL-DATEi KONNTE NiCHT GEOEFFNET WERDEN.";
const char* const kNoPackers = "ES WURDEN KEiNE PACKER iN DER CONFiG-DATEi ANGEGEBEN.";

// The printed row of a centred message.
std::string Centred(const std::string& message) {
  return std::string(40 - message.size() / 2, ' ') + message;
}

struct StopCase {
  const char* Name;
  std::string Config;  // empty: no configuration file at all
  std::string Row2;
};

void PrintTo(const StopCase& stop, std::ostream* out) {
  *out << stop.Name;
}

class StopTest : public ::testing::TestWithParam<StopCase> {};

TEST_P(StopTest, ShowsTheMessageOnRowTwoAndWritesNothing) {
  TempDir dir;
  WriteFile(dir / "banner.txt", "Visit our board!\r\n");
  std::filesystem::create_directory(dir / "subdir");
  std::string lines500;
  for (int i = 0; i < 501; ++i) lines500 += "DOWNLOAD " + dir / "subdir" + "\r\n";
  WriteFile(dir / "500.ctl", lines500);
  std::string config = GetParam().Config;
  for (std::size_t at; (at = config.find("$D")) != std::string::npos;)
    config.replace(at, 2, dir.Path().string());
  if (!config.empty()) WriteFile(dir / "PENNONIX.CTL", config);
  const std::string before = DescribeTree(dir.Path().string());

  const RunResult run = RunPennonix(ShellQuote(dir / "PENNONIX.CTL"), dir.Path().string());

  EXPECT_EQ(run.ExitCode, 1);
  ASSERT_EQ(run.Screen.size(), 25u) << run.Output;
  EXPECT_EQ(run.Screen[0], "");
  EXPECT_EQ(run.Screen[1], GetParam().Row2);
  for (std::size_t row = 2; row < 25; ++row) EXPECT_EQ(run.Screen[row], "") << "row " << row + 1;
  EXPECT_EQ(DescribeTree(dir.Path().string()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest,
    ::testing::Values(
        StopCase{"MissingConfig", "", kNoConfig},
        StopCase{"MissingBanner", "BANNERFILE $D/nobanner.txt\r\nARC   ZIP zip\r\n",
                 Centred(kNoBanner)},
        StopCase{"BannerIsADirectory", "BANNERFILE $D/subdir\r\n", Centred(kNoBanner)},
        StopCase{"BannerCaseMatters", "BANNERFILE $D/BANNER.TXT\r\nARC   ZIP zip\r\n",
                 Centred(kNoBanner)},
        StopCase{"NoPackers", "BANNERFILE $D/banner.txt\r\n", Centred(kNoPackers)},
        StopCase{"NoPackersAndNoBannerLine", "FASTER\r\n", Centred(kNoPackers)},
        StopCase{"MissingListBeforeNoPackers", "FILEAREACTL $D/none.ctl\r\n", Centred(kNoList)},
        StopCase{"EmptyListPath", "ARC   ZIP zip\r\nFILEAREACTL\r\n", Centred(kNoList)},
        StopCase{"ListIsADirectory", "ARC   ZIP zip\r\nFILEAREACTL $D/subdir\r\n",
                 Centred(kNoList)},
        StopCase{"FiveHundredAreasThenNoPackers", "FILEAREACTL $D/500.ctl\r\n",
                 Centred(kNoPackers)},
        StopCase{"OnlyComments", ";ARC   ZIP zip\r\n%ARC   ZIP zip\r\n", Centred(kNoPackers)}),
    [](const auto& param) { return std::string(param.param.Name); });

TEST(Stops, ConfigurationThatIsADirectory) {
  TempDir dir;
  const RunResult run = RunPennonix(ShellQuote(dir.Path().string()), dir.Path().string());
  EXPECT_EQ(run.ExitCode, 1);
  ASSERT_GE(run.Screen.size(), 2u);
  EXPECT_EQ(run.Screen[1], kNoConfig);
}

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

// Without an argument the configuration is the one beside the program;
// further arguments do not count.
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
  const int withTwo = RunShell(
      ShellQuote(dir / "pennonix") + " " + ShellQuote(dir / "PENNONIX.CTL") + " /no/such/config",
      &output);
  EXPECT_EQ(withTwo, 1);
  EXPECT_NE(output.find(kNoBanner), std::string::npos) << output;
  WriteFile(dir / "PENNONIX.CTL", "");
  std::filesystem::remove(dir / "PENNONIX.CTL");
  EXPECT_EQ(RunShell(ShellQuote(dir / "pennonix"), &output), 1);
  EXPECT_NE(output.find(kNoConfig), std::string::npos) << output;
}

}  // namespace

// The stops before the pass on the host held in memory: the message on a
// cleared screen, exit code 1, and nothing written.
#include <gtest/gtest.h>

#include "tests/expected.h"
#include "tests/memory/memoryrun.h"

namespace {

// Runs the program against files, screen and commands held in memory, with configurations that
// must end it before any archive is worked. StopTest lays out the same board for each StopCase,
// adds that case's configuration, runs once and compares what is left with the state before.
// StopsInMemory covers two stops that need other arguments or another program path.
struct StopCase {
  const char* Name;
  std::string Config;  // empty: no configuration file at all
  std::string Row2;
};

void PrintTo(const StopCase& stop, std::ostream* out) {
  *out << stop.Name;
}

class StopTest : public MemoryTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, ShowsTheMessageOnRowTwoAndWritesNothing) {
  PutFile("/bbs/banner.txt", "Visit our board!\r\n");
  // 32,768 lone LFs make 65,536 bytes as CR LF.
  PutFile("/bbs/long.txt", std::string(32768, '\n'));
  // Holds the four bytes that open a ZIP's end record; inside an archive comment, a reader
  // searching backwards for that record would meet them first.
  PutFile("/bbs/signature.txt", "Visit\r\nPK\x05\x06\r\n");
  MakeDirectory("/bbs/subdir");
  std::string lines500;
  // 501 areas, all the same directory. The case that uses them has no ARC line and expects the
  // missing packer, so the list itself must be accepted.
  for (int i = 0; i < 501; ++i) lines500 += "DOWNLOAD /bbs/subdir\r\n";
  PutFile("/bbs/500.ctl", lines500);
  if (!GetParam().Config.empty()) PutFile("/bbs/PENNONIX.CTL", GetParam().Config);
  MemoryHost.CurrentDirectory = "/bbs";
  // Taken after the last PutFile, so that the comparison below sees only what the run changed.
  const std::string before = DescribeFiles();

  const MemoryRunResult run = RunInMemory({"/bbs/PENNONIX.CTL"});

  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Screen[0], "");
  EXPECT_EQ(run.Screen[1], GetParam().Row2);
  for (std::size_t row = 2; row < 25; ++row) EXPECT_EQ(run.Screen[row], "") << "row " << row + 1;
  EXPECT_EQ(DescribeFiles(), before);
  EXPECT_TRUE(MemoryHost.Commands.empty());
}

// Cases with two reasons to stop pin the order of the checks: without list and packer the list is
// reported, and a ZIP banner with the signature comes before a missing list. The 65,536 bytes of
// long.txt are one more than a ZIP's 16-bit comment length can state. Name becomes part of the
// test's name, so it must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Stops, StopTest,
    ::testing::Values(
        StopCase{"MissingConfig", "", kNoConfig},
        StopCase{"MissingBanner", "BANNERFILE /bbs/nobanner.txt\r\nARC   ZIP zip\r\n",
                 Centred(kNoBanner)},
        StopCase{"BannerIsADirectory", "BANNERFILE /bbs/subdir\r\n", Centred(kNoBanner)},
        StopCase{"BannerCaseMatters", "BANNERFILE /bbs/BANNER.TXT\r\nARC   ZIP zip\r\n",
                 Centred(kNoBanner)},
        StopCase{"NoPackers", "BANNERFILE /bbs/banner.txt\r\n", Centred(kNoPackers)},
        StopCase{"NoPackersAndNoBannerLine", "FASTER\r\n", Centred(kNoPackers)},
        StopCase{"MissingListBeforeNoPackers", "FILEAREACTL /bbs/none.ctl\r\n", Centred(kNoList)},
        StopCase{"EmptyListPath", "ARC   ZIP zip\r\nFILEAREACTL\r\n", Centred(kNoList)},
        StopCase{"ListIsADirectory", "ARC   ZIP zip\r\nFILEAREACTL /bbs/subdir\r\n",
                 Centred(kNoList)},
        StopCase{"FiveHundredAreasThenNoPackers", "FILEAREACTL /bbs/500.ctl\r\n",
                 Centred(kNoPackers)},
        StopCase{"OnlyComments", ";ARC   ZIP zip\r\n%ARC   ZIP zip\r\n", Centred(kNoPackers)},
        StopCase{"ZipBannerTooLong",
                 "BANNERFILE /bbs/long.txt\r\nARC   ARJ arj\r\nARC   ZIP =ZIPCOMMENT\r\n"
                 "LOGFILE /bbs/RUN.LOG\r\n",
                 Centred(kZipBannerTooLong)},
        StopCase{"ZipBannerWithEndSignature",
                 "BANNERFILE /bbs/signature.txt\r\nARC   ZIP =zipcomment\r\n",
                 Centred(kZipBannerSignature)},
        StopCase{"ZipBannerBeforeTheList",
                 "BANNERFILE /bbs/signature.txt\r\nARC   ZIP =ZIPCOMMENT\r\n"
                 "FILEAREACTL /bbs/none.ctl\r\n",
                 Centred(kZipBannerSignature)},
        StopCase{"MissingBannerForZipComment",
                 "BANNERFILE /bbs/nobanner.txt\r\nARC   ZIP =ZIPCOMMENT\r\n", Centred(kNoBanner)}),
    [](const auto& param) { return std::string(param.param.Name); });

class StopsInMemory : public MemoryTest {};

TEST_F(StopsInMemory, ConfigurationThatIsADirectory) {
  MakeDirectory("/bbs");
  const MemoryRunResult run = RunInMemory({"/bbs"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Screen[1], kNoConfig);
}

// Without an argument the configuration is the one beside the program.
TEST_F(StopsInMemory, ConfigurationBesideTheProgram) {
  // Getting the banner's message and not kNoConfig shows that the file beside ProgramPath was
  // found and read.
  MemoryHost.ProgramPath = "/opt/bbs/pennonix";
  PutFile("/opt/bbs/PENNONIX.CTL", "BANNERFILE /no/such/banner\r\nARC   ZIP zip\r\n");
  const MemoryRunResult run = RunInMemory({});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Screen[1], Centred(kNoBanner));
}

}  // namespace

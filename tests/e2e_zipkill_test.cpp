// The built program killed (SIGKILL) at random moments while it stamps ZIP
// comments in place, many times over: every archive must still pass unzip -t
// and zipfile's testzip() after every kill. The kills are driven by
// tests/zipkill.py.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kKills = 150;

using ZipKill = DiskBoardTest;

TEST_F(ZipKill, EveryArchiveStaysReadableWhateverMomentTheProgramDies) {
  const TempDir& root = root_;
  const std::string area = Files();
  WriteFile(root / "payload.txt", std::string(20000, 'p'));
  RunShell("head -c 20000 /dev/urandom > " + ShellQuote(root / "random.bin"));
  const std::string comment = std::string(3000, 'c') + "\n";
  const char* const options[] = {"-0", "-9", "-fz"};
  for (int i = 0; i < 18; ++i) {
    const std::string name = "A" + std::to_string(i) + ".ZIP";
    // Every other three with an earlier comment.
    ASSERT_EQ(RunZip(area + "/" + name, root.Path().string(), "payload.txt random.bin",
                     options[i % 3], i % 6 < 3 ? "" : comment),
              0);
  }
  // A banner of almost the longest comment, and a short one: every run grows
  // or shrinks the comments it writes.
  WriteFile(root / "LONG.TXT", "LONG " + std::string(60000, 'L') + "\r\n");
  WriteFile(root / "SHORT.TXT", "SHORT banner\r\n");
  for (const std::string which : {"LONG", "SHORT"}) {
    WriteFile(root / (which + ".CTL"), "BANNERFILE " + root / (which + ".TXT") +
                                           "\r\nARC   ZIP =ZIPCOMMENT\r\nKEEPDATE\r\n");
  }

  std::string output;
  const int status = RunShell(
      "python3 " + ShellQuote(std::string(PENNONIX_SOURCE_DIR) + "/tests/zipkill.py") + " " +
          ShellQuote(PennonixBinary()) + " " + ShellQuote(area) + " " + std::to_string(kKills) +
          " " + ShellQuote(root / "LONG.CTL") + " " + ShellQuote(root / "SHORT.CTL"),
      &output);
  ASSERT_EQ(status, 0) << output;
  std::cout << output;
  // The kills must have met the pass at work, not only before or after it.
  // Its writes take a small part of a run (start, reading the archives, one
  // flush of the directory between two steps), and a loaded machine
  // stretches the rest, so a few of the kills are enough to show it.
  std::smatch figures;
  ASSERT_TRUE(std::regex_search(output, figures, std::regex(R"(: (\d+) left the area half)")))
      << output;
  EXPECT_GE(std::stoi(figures[1]), kKills / 50) << output;
}

}  // namespace

// Two runs of the built program at once on the same download areas (a run
// from cron and one by hand), with the same configuration and with another
// one, round after round: no archive is stamped twice, no index entry and no
// log line is lost, neither run dies, and a log rotated with copytruncate
// meanwhile gets no hole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kAreas = 6;
constexpr int kArchives = 15;
constexpr int kRounds = 24;
constexpr int kRotatingRounds = 6;

std::string ArchiveName(int i) {
  return "A" + std::to_string(10 + i) + ".ZIP";
}

std::vector<std::string> LogLines(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(log.substr(start, end - start));
  }
  if (start != log.size()) lines.push_back(log.substr(start) + "<no line end>");
  return lines;
}

class TwoRunsTest : public ::testing::Test {
 protected:
  std::string Round(int round) const { return root_ / ("round" + std::to_string(round)); }
  std::string Area(int round, int area) const {
    return Round(round) + "/area" + std::to_string(area);
  }

  // The areas of the round, and two configurations: the areas in their
  // order, and in the other order. Both log into one file, appending.
  void MakeRound(int round) {
    std::string forward;
    std::string backward;
    for (int area = 1; area <= kAreas; ++area) {
      fs::create_directories(Area(round, area));
      for (int i = 0; i < kArchives; ++i) WriteFile(Area(round, area) + "/" + ArchiveName(i), "");
      forward += "DOWNLOAD " + Area(round, area) + "\r\n";
      backward = "DOWNLOAD " + Area(round, area) + "\r\n" + backward;
    }
    WriteFile(Round(round) + "/FORWARD.CTL", forward);
    WriteFile(Round(round) + "/BACKWARD.CTL", backward);
    for (const char* list : {"FORWARD", "BACKWARD"}) {
      WriteFile(Round(round) + "/" + list + ".CFG",
                "ARC   ZIP echo @NAME@ >>" + Round(round) + "/STAMPS\r\nFASTER\r\nFILEAREACTL " +
                    Round(round) + "/" + list + ".CTL\r\nLOGFILE " + Round(round) +
                    "/RUN.LOG\r\nLOGLEVEL 2\r\n");
    }
  }

  // Starts both runs at once and waits for them; a third process may rotate
  // the log meanwhile, as logrotate's copytruncate does.
  void RunTwo(int round, const std::string& second, bool rotate) {
    const std::string dir = ShellQuote(Round(round));
    const std::string program = ShellQuote(PennonixBinary());
    std::string script = "cd " + dir + " || exit 1; (" + program +
                         " FORWARD.CFG >out.1; echo $? >st.1) & (" + program + " " + second +
                         ".CFG >out.2; echo $? >st.2) & ";
    if (rotate) {
      script += std::string("(for i in 1 2 3 4 5 6; do sleep 0.02; ") +
                "cp RUN.LOG RUN.LOG.$i 2>/dev/null; : >>RUN.LOG; truncate -s 0 RUN.LOG; done) & ";
    }
    script += "wait";
    ASSERT_EQ(RunShell(script), 0);
  }

  TempDir root_;
};

TEST_F(TwoRunsTest, NothingStampedTwiceNothingLost) {
  const std::regex lineForms(
      "(\xB0+\xB1+\xB2+\xDB\\[ .* \\]\xDB\xB2+\xB1+\xB0+)|(\xDA .*/area\\d\\/\\.\\.)|"
      "(  CHANGED AND iNDEXED A\\d\\d\\.ZIP)|(\xC0--)|(! VERZEiCHNiS iN ARBEiT! \\[.*\\])|()");
  int lockedLines = 0;
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const bool rotate = round > kRounds - kRotatingRounds;
    MakeRound(round);
    RunTwo(round, round % 2 == 0 ? "FORWARD" : "BACKWARD", rotate);
    for (int run : {1, 2}) {
      EXPECT_EQ(ReadFile(Round(round) + "/st." + std::to_string(run)), "0\n")
          << ReadFile(Round(round) + "/out." + std::to_string(run));
    }

    // Every archive stamped once, and in its area's index once.
    std::map<std::string, int> stamps;
    std::istringstream stamped(ReadFile(Round(round) + "/STAMPS"));
    for (std::string line; std::getline(stamped, line);) ++stamps[line];
    for (int area = 1; area <= kAreas; ++area) {
      std::string index;
      for (int i = 0; i < kArchives; ++i) {
        const std::string name = ArchiveName(i);
        EXPECT_EQ(stamps[Area(round, area) + "/" + name], 1) << Area(round, area) << " " << name;
        index += IndexRecord(name);
      }
      const std::string indexed = ReadFile(Area(round, area) + "/FILES.PNX");
      EXPECT_EQ(indexed.size(), index.size()) << Area(round, area);
      for (int i = 0; i < kArchives; ++i) {
        EXPECT_NE(indexed.find(IndexRecord(ArchiveName(i))), std::string::npos);
      }
      EXPECT_FALSE(fs::exists(Area(round, area) + "/FILES.$$$"));
    }

    // Every log line whole; without a rotation, every line there.
    std::vector<std::string> logs = {ReadFile(Round(round) + "/RUN.LOG")};
    for (int i = 1; rotate && i <= 6; ++i) {
      logs.push_back(ReadFile(Round(round) + "/RUN.LOG." + std::to_string(i)));
    }
    for (const std::string& log : logs) {
      EXPECT_EQ(log.find('\0'), std::string::npos) << "a hole in the log";
      for (const std::string& line : LogLines(log)) {
        EXPECT_TRUE(std::regex_match(line, lineForms)) << line;
      }
    }
    if (rotate) continue;
    std::map<std::string, int> kinds;
    for (const std::string& line : LogLines(logs[0])) {
      if (line.rfind("  CHANGED AND iNDEXED ", 0) == 0) ++kinds["changed"];
      if (line.rfind("\xDA ", 0) == 0) ++kinds["area start"];
      if (line == "\xC0--") ++kinds["area end"];
      if (line.find(" - Pennonix v1.00 ") != std::string::npos) ++kinds["run header"];
      if (line.find(" - on for ") != std::string::npos) ++kinds["run footer"];
      if (line.rfind("! VERZEiCHNiS iN ARBEiT!", 0) == 0) ++lockedLines;
    }
    EXPECT_EQ(kinds["changed"], kAreas * kArchives);
    EXPECT_EQ(kinds["area start"], kAreas);
    EXPECT_EQ(kinds["area end"], kAreas);
    EXPECT_EQ(kinds["run header"], 2);
    EXPECT_EQ(kinds["run footer"], 2);
    if (HasFailure()) break;
  }
  // The runs met: some area was found in the other run's hands.
  EXPECT_GT(lockedLines, 0);
}

}  // namespace

// Ctrl-C pressed at random moments in a real terminal (a tmux pane) while
// the program stamps real ZIP archives with Info-ZIP's zip, run after run:
// no archive is ever lost or left unreadable, every run ends with 255, and
// every archive that got its banner in the interrupted directory is in its
// "FILES.PNX".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "tests/testsupport.h"
#include "tests/tmuxpane.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kArchives = 80;
constexpr int kPressesPerPane = 50;  // three panes side by side: 150 presses
constexpr int kMaxRuns = 100;        // a run that ends before its press does not count
constexpr int kLatestPressMs = 120;  // well before the pass would end by itself
const char* const kBannerText = "Downloaded from THE TEST BOARD";

std::string ArchiveName(int i) {
  return "A" + std::to_string(100 + i) + ".ZIP";
}

class CtrlCStressTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    fs::create_directories(Template());
    fs::create_directories(root_ / "runs");
    WriteFile(root_ / "BANNER.TXT", std::string(kBannerText) + "\r\n");
    WriteFile(root_ / "payload.txt", "payload\n");
    std::string make = "cd " + ShellQuote(root_.Path().string());
    for (int i = 0; i < kArchives; ++i) {
      make += " && zip -q " + ShellQuote(Template() + "/" + ArchiveName(i)) + " payload.txt";
    }
    ASSERT_EQ(RunShell(make), 0);
    WriteFile(root_ / "PENNONIX.CTL",
              "BANNERFILE " + root_ / "BANNER.TXT" +
                  "\r\nARC   ZIP zip -q -z @NAME@ < @BANNER@\r\nFASTER\r\n");
  }

  std::string Template() const { return root_ / "template"; }
  std::string Runs() const { return root_ / "runs"; }
  std::string Area(int run) const { return Runs() + "/area." + std::to_string(run); }
  std::string RunFile(const std::string& what, int run) const {
    return Runs() + "/" + what + "." + std::to_string(run);
  }

  // The pane runs the program once per run, each time in a fresh copy of
  // the archives, when the test lets it (go.N), and notes its exit code. A
  // press that comes after the program has ended meets only the shell's own
  // commands, which take no harm from it.
  std::string Script() const {
    const std::string runs = ShellQuote(Runs());
    return "export LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color\n"
           "trap : INT\n"
           "i=1\n"
           "while [ $i -le " +
           std::to_string(kMaxRuns) + " ]; do\n" + "  until [ -e " + runs +
           "/go.$i ]; do sleep 0.005; done\n" + "  cp -a " + ShellQuote(Template()) + " " + runs +
           "/area.$i && cd " + runs + "/area.$i || exit\n" + "  " + ShellQuote(PennonixBinary()) +
           " " + ShellQuote(root_ / "PENNONIX.CTL") + "\n" + "  echo $? >" + runs + "/status.$i\n" +
           "  cd / && i=$((i + 1))\n" + "done\n" + "exec sleep 60\n";
  }

  // The archives that carry the banner, and the names in the index.
  std::set<std::string> Stamped(int run) const {
    std::set<std::string> names;
    for (int i = 0; i < kArchives; ++i) {
      if (ReadFile(Area(run) + "/" + ArchiveName(i)).find(kBannerText) != std::string::npos) {
        names.insert(ArchiveName(i));
      }
    }
    return names;
  }
  std::set<std::string> Indexed(int run) const {
    const std::string index = ReadFile(Area(run) + "/FILES.PNX");
    std::set<std::string> names;
    for (std::size_t at = 0; at + 13 <= index.size(); at += 13) {
      names.insert(index.substr(at + 1, static_cast<unsigned char>(index[at])));
    }
    return names;
  }

  void ExpectNothingLost(int run) const {
    SCOPED_TRACE("run " + std::to_string(run));
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(Area(run))) {
      present.insert(entry.path().filename().string());
    }
    std::set<std::string> expected{"FILES.PNX"};
    for (int i = 0; i < kArchives; ++i) expected.insert(ArchiveName(i));
    EXPECT_EQ(present, expected) << "archives lost, or leftovers of zip or of the index";
    std::string bad;
    EXPECT_EQ(RunShell("cd " + ShellQuote(Area(run)) +
                           " && for f in *.ZIP; do unzip -tqq \"$f\" >/dev/null 2>&1 || "
                           "echo \"$f\"; done",
                       &bad),
              0);
    EXPECT_EQ(bad, "") << "unreadable archives";
    EXPECT_EQ(Indexed(run), Stamped(run)) << "stamped archives missing from the index";
  }

  TempDir root_;
};

TEST_P(CtrlCStressTest, NoArchiveLostAndWhatWasStampedIsIndexed) {
  std::random_device seeds;
  const unsigned seed = seeds();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, kLatestPressMs);
  TmuxPane pane;
  WriteFile(Runs() + "/script.sh", Script());
  ASSERT_TRUE(pane.Start(Runs() + "/script.sh"));
  int presses = 0;
  int run = 0;
  while (presses < kPressesPerPane && run < kMaxRuns) {
    ++run;
    WriteFile(RunFile("go", run), "");
    // The pass has begun once the index's companion file is there.
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Area(run) + "/FILES.$$$"); }, 20s))
        << pane.Capture().Dump();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
    pane.SendKeys("C-c");
    pane.Sync();
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::string noted = ReadFile(RunFile("status", run));
          return !noted.empty() && noted.back() == '\n';
        },
        20s))
        << pane.Capture().Dump();
    const int status = std::atoi(ReadFile(RunFile("status", run)).c_str());
    ExpectNothingLost(run);
    if (status == 0) continue;  // the pass was over before the press
    EXPECT_EQ(status, 255) << "run " << run;
    ++presses;
    if (HasFailure()) break;
    fs::remove_all(Area(run));
  }
  EXPECT_EQ(presses, kPressesPerPane) << "runs that ended before their press: " << run - presses;
}

INSTANTIATE_TEST_SUITE_P(ThreePanes, CtrlCStressTest, ::testing::Range(0, 3));

}  // namespace

// End-to-end tests on a real terminal: the built program runs in a tmux pane
// of 80 x 25 cells. The tests read what the pane shows (characters, colours,
// the cursor), type keys into it, and look at the exit code, the terminal's
// modes and the files the run left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testsupport.h"
#include "tests/tmuxpane.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// DOS colour numbers as the program uses them.
constexpr int kBlack = 0;
constexpr int kMagenta = 5;
constexpr int kLightGrey = 7;
constexpr int kDarkGrey = 8;
constexpr int kLightRed = 12;
constexpr int kLightMagenta = 13;
constexpr int kWhite = 15;

// The frame characters of the main screen in UTF-8.
const std::string kDoubleDownRight = "\xe2\x95\x94";
const std::string kDoubleHorizontal = "\xe2\x95\x90";
const std::string kHorizontal = "\xe2\x94\x80";
const std::string kDoubleDownLeft = "\xe2\x95\x97";
const std::string kDoubleVertical = "\xe2\x95\x91";
const std::string kVertical = "\xe2\x94\x82";
const std::string kUpRight = "\xe2\x94\x94";
const std::string kDoubleUpRight = "\xe2\x95\x9a";
const std::string kDoubleUpLeft = "\xe2\x95\x9d";

std::string Repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether the text has the form of the pattern, character for character:
// "#" stands for a decimal digit, "%" for an upper-case hexadecimal digit.
bool Like(const std::string& text, const std::string& pattern) {
  if (text.size() != pattern.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool digit = c >= '0' && c <= '9';
    if (pattern[i] == '#'   ? !digit
        : pattern[i] == '%' ? !digit && (c < 'A' || c > 'F')
                            : c != pattern[i]) {
      return false;
    }
  }
  return true;
}

// The elapsed time after "ON FOR " blanked out: two runs may differ by a second.
std::string WithoutElapsed(std::string row) {
  const std::size_t at = row.find("ON FOR ");
  if (at != std::string::npos)
    row.replace(at + 7, std::min<std::size_t>(8, row.size() - at - 7), "xx:xx:xx");
  return row;
}

// ---- The runs --------------------------------------------------------------

class TerminalRunTest : public DiskBoardTest {
 protected:
  std::string Run(const std::string& name) const { return root_ / ("run/" + name); }

  // Starts the program with the shell words `args` in a fresh pane, in the
  // download directory. Around it the script notes the terminal's modes,
  // then the exit code; after it, it reads one typed line. With `sent`,
  // everything the program sends to the terminal is also written there.
  void Start(const std::string& args, const std::string& term = "xterm-256color",
             const std::string& sent = "") {
    pane_.reset();
    fs::remove_all(root_ / "run");
    fs::create_directories(root_ / "run");
    const std::string script =
        "export LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=" + term + "\n" +
        "trap : INT\n"  // Ctrl-C ends the program, not this script
        "cd " +
        ShellQuote(Files()) + " || exit\n" +
        (sent.empty() ? ""
                      : "until [ -e " + ShellQuote(Run("piping")) + " ]; do sleep 0.01; done\n") +
        "stty -g >" + ShellQuote(Run("modes.before")) + "\n" + ShellQuote(PennonixBinary()) + " " +
        args + "\n" + "echo $? >" + ShellQuote(Run("status.new")) + "\n" + "stty -g >" +
        ShellQuote(Run("modes.after")) + "\n" + "mv " + ShellQuote(Run("status.new")) + " " +
        ShellQuote(Run("status")) + "\n" + "head -n 1 >" + ShellQuote(Run("typed")) + "\n" +
        "exec sleep 60\n";
    WriteFile(Run("script.sh"), script);
    pane_ = std::make_unique<TmuxPane>();
    ASSERT_TRUE(pane_->Start(Run("script.sh")));
    if (!sent.empty()) {
      ASSERT_TRUE(pane_->PipeOutput(sent));
      WriteFile(Run("piping"), "");
    }
  }

  // The exit code once the program has ended; -1 when it did not end in time.
  int WaitForExit() {
    if (!WaitUntil([&] { return fs::exists(Run("status")); }, 12s)) return -1;
    return std::atoi(ReadFile(Run("status")).c_str());
  }
  bool WaitForScreen(const std::string& text) {
    return WaitUntil([&] { return pane_->Capture().Contains(text); }, 8s);
  }
  // Waits until `count` lines are in the file (packers note what they do).
  bool WaitForLines(const std::string& path, std::size_t count) {
    return WaitUntil([&] { return Lines(ReadFile(path)).size() >= count; }, 8s);
  }

  // A packer that notes each archive in "started", waits until the test
  // lets the n-th one go (Release), then notes it in "seen".
  std::string HeldPacker() const {
    const std::string started = root_ / "started";
    return "echo @NAME@ >>" + started + "; n=$(wc -l <" + started + "); until [ -e " +
           root_ / "go." + "$n ]; do sleep 0.01; done; echo @NAME@ >>" + root_ / "seen";
  }
  void Release(std::size_t n) { WriteFile(root_ / ("go." + std::to_string(n)), ""); }

  void ExpectModesRestored() {
    const std::string before = ReadFile(Run("modes.before"));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(ReadFile(Run("modes.after")), before);
  }

  // The final screen in the pane is the screen the program prints at its end
  // without a terminal: the same run once more, standard output a file.
  void ExpectSameAsPrinted(const TerminalScreen& pane, const std::string& args) {
    const RunResult printed = RunPennonix(args, Files());
    ASSERT_EQ(printed.Screen.size(), 25u) << printed.Output;
    for (int row = 1; row <= 25; ++row) {
      EXPECT_EQ(WithoutElapsed(pane.Row(row)),
                WithoutElapsed(printed.Screen[static_cast<std::size_t>(row - 1)]))
          << "row " << row;
    }
  }

  std::unique_ptr<TmuxPane> pane_;
};

// The panel with its frame, labels, marks and colours while the pass runs,
// under terminal descriptions of 256 and of 8 colours (bright as bold).
TEST_F(TerminalRunTest, MainScreenWhileThePassRuns) {
  ASSERT_EQ(
      RunShell("cd " + ShellQuote(Files()) + " && echo x >x.txt && zip -q A.ZIP x.txt && rm x.txt"),
      0);
  WriteFile(Files() + "/B.SLW", "slow");
  WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + Files() + "\r\n");
  const std::string args =
      Config("ARC   ZIP zip -q -z @NAME@ < @BANNER@\r\nARC   SLW until [ -e " + root_ / "go" +
             " ]; do sleep 0.01; done\r\nFASTER\r\nFILEAREACTL " + root_ / "AREAS.CTL" + "\r\n");
  for (const char* term : {"xterm-256color", "screen-256color", "xterm"}) {
    SCOPED_TRACE(term);
    fs::remove(Files() + "/FILES.PNX");
    fs::remove(root_ / "go");
    Start(args, term);
    ASSERT_TRUE(WaitForScreen("[B.SLW")) << pane_->Capture().Dump();
    const TerminalScreen screen = pane_->Capture();
    EXPECT_FALSE(pane_->AlternateScreen());

    EXPECT_EQ(screen.Text(37, 10, 5), "v1.00") << screen.Dump();
    EXPECT_EQ(screen.At(37, 10).Colour(), kWhite);

    EXPECT_EQ(screen.Text(1, 11, 80), kDoubleDownRight + Repeat(kDoubleHorizontal, 6) +
                                          Repeat(kHorizontal, 69) + Repeat(kDoubleHorizontal, 3) +
                                          kDoubleDownLeft);
    EXPECT_EQ(screen.Text(1, 17, 47), kDoubleUpRight + Repeat(kDoubleHorizontal, 3) +
                                          Repeat(kHorizontal, 28) + " [ESC] TO EXIT ");
    EXPECT_EQ(screen.Text(48, 17, 33),
              Repeat(kHorizontal, 26) + Repeat(kDoubleHorizontal, 6) + kDoubleUpLeft);
    const std::string left[] = {kDoubleVertical, kVertical, kVertical, kDoubleVertical,
                                kDoubleVertical};
    const std::string right[] = {kDoubleVertical, kDoubleVertical, kVertical, kVertical,
                                 kDoubleVertical};
    for (int row = 12; row <= 16; ++row) {
      EXPECT_EQ(screen.At(1, row).Glyph(), left[row - 12]) << "row " << row;
      EXPECT_EQ(screen.At(80, row).Glyph(), right[row - 12]) << "row " << row;
      EXPECT_EQ(screen.At(80, row).Colour(), kLightGrey) << "row " << row;
    }
    EXPECT_EQ(screen.At(1, 11).Colour(), kLightGrey);
    EXPECT_EQ(screen.Text(4, 16, 2), kUpRight + ">");

    EXPECT_EQ(screen.Text(5, 12, 12), "WORKiNG ON: ");
    EXPECT_EQ(screen.At(5, 12).Colour(), kWhite);
    EXPECT_EQ(screen.At(5, 12).BackColour(), kBlack);
    EXPECT_EQ(screen.At(17, 12).Glyph(), "[");
    EXPECT_EQ(screen.At(17, 12).Colour(), kDarkGrey);
    EXPECT_EQ(screen.At(17, 12).BackColour(), kBlack);
    EXPECT_EQ(screen.Text(18, 12, 12), "B.SLW       ");
    EXPECT_EQ(screen.At(18, 12).Colour(), kLightGrey);
    EXPECT_EQ(screen.Text(33, 12, 18), "CHANGiNG BANNER...");
    EXPECT_EQ(screen.At(34, 17).Colour(), kDarkGrey);  // the bracket of [ESC]
    EXPECT_EQ(screen.At(35, 17).Colour(), kWhite);

    EXPECT_EQ(screen.Text(68, 13, 3), "ZIP");
    EXPECT_EQ(screen.At(68, 13).Colour(), kLightGrey);
    EXPECT_EQ(screen.Text(68, 14, 3), "SLW");
    EXPECT_EQ(screen.Text(67, 15, 4), "N0NE");
    EXPECT_EQ(screen.At(72, 13).Colour(), kDarkGrey);
    EXPECT_EQ(screen.At(77, 14).Glyph(), "0");
    EXPECT_EQ(screen.At(4, 14).Glyph(), "X");
    EXPECT_EQ(screen.At(4, 14).Colour(), kLightGrey);
    EXPECT_EQ(screen.At(4, 15).Glyph(), "X");
    EXPECT_EQ(screen.At(3, 14).Colour(), kWhite);
    EXPECT_EQ(screen.Text(17, 16, static_cast<int>((root_ / "AREAS.CTL").size())),
              root_ / "AREAS.CTL");

    WriteFile(root_ / "go", "");
    EXPECT_EQ(WaitForExit(), 0) << pane_->Capture().Dump();
    ExpectModesRestored();
  }
}

// A normal end leaves the last screen on the terminal, exactly what the
// program prints without one, with the cursor at the start of row 20.
TEST_F(TerminalRunTest, FinalScreenStaysAfterTheEnd) {
  WriteFile(Files() + "/A.ZIP", "a");
  WriteFile(Files() + "/B.ZIP", "b");
  const std::string args = Config("ARC   ZIP true\r\nARC   ARJ true\r\n");
  Start(args);
  ASSERT_EQ(WaitForExit(), 0) << pane_->Capture().Dump();
  const TerminalScreen screen = pane_->Capture();
  EXPECT_FALSE(pane_->AlternateScreen());
  EXPECT_EQ(pane_->Cursor(), std::make_pair(0, 19));
  EXPECT_EQ(screen.Text(1, 11, 1), kDoubleDownRight) << screen.Dump();
  EXPECT_EQ(screen.Text(73, 13, 5), "    2");
  ExpectSameAsPrinted(screen, args);
  ExpectModesRestored();
}

// A pass of quick packers sends the terminal the cells that change, not the
// whole screen after every packer: a full draw at most every quarter of a
// second, and the last screen as the program prints it.
TEST_F(TerminalRunTest, AQuickPassSendsOnlyTheChangedCells) {
  constexpr int kArchives = 500;
  for (int i = 0; i < kArchives; ++i) {
    WriteFile(Files() + "/A" + std::to_string(1000 + i) + ".ZIP", "");
  }
  const std::string args = Config("ARC   ZIP true\r\n");
  const std::string sent = root_ / "sent";
  const auto start = std::chrono::steady_clock::now();
  Start(args, "xterm-256color", sent);
  ASSERT_EQ(WaitForExit(), 0) << pane_->Capture().Dump();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  const TerminalScreen screen = pane_->Capture();
  EXPECT_EQ(screen.Text(73, 13, 5), "  500") << screen.Dump();
  ExpectSameAsPrinted(screen, args);

  // Only a full draw sends the frame's bottom row, with its "TO EXIT".
  const std::string bytes = ReadFile(sent);
  long fullDraws = 0;
  for (std::size_t at = 0; (at = bytes.find("TO EXIT", at)) != std::string::npos; ++at) {
    ++fullDraws;
  }
  EXPECT_GE(fullDraws, 1);
  EXPECT_LE(fullDraws, took / 250 + 3) << took << " ms";
  EXPECT_LE(bytes.size(), std::size_t{kArchives} * 300 + std::size_t(fullDraws) * 12000)
      << fullDraws << " full draws";
}

// What a packer writes to the terminal itself (here on standard error) is
// drawn over within a quarter of a second, also while the next packer still
// works.
TEST_F(TerminalRunTest, StrayOutputOfAPackerGoesWhileTheNextOneRuns) {
  const std::string second = root_ / "second";
  fs::create_directories(second);
  WriteFile(Files() + "/A.ZIP", "a");
  WriteFile(second + "/B.SLW", "b");
  WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + Files() + "\r\nDOWNLOAD " + second + "\r\n");
  const std::string started = root_ / "started";
  Start(Config("ARC   ZIP echo STRAY-OUTPUT-OF-A-PACKER >&2\r\nARC   SLW touch " + started +
               "; until [ -e " + root_ / "go" + " ]; do sleep 0.01; done\r\nFILEAREACTL " +
               root_ / "AREAS.CTL" + "\r\n"));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(started); }, 8s)) << pane_->Capture().Dump();
  EXPECT_TRUE(WaitUntil([&] { return !pane_->Capture().Contains("STRAY-OUTPUT"); }, 5s))
      << pane_->Capture().Dump();
  EXPECT_FALSE(fs::exists(Run("status"))) << "the second packer still runs";
  EXPECT_TRUE(pane_->Capture().Contains("[B.SLW")) << pane_->Capture().Dump();
  WriteFile(root_ / "go", "");
  EXPECT_EQ(WaitForExit(), 0) << pane_->Capture().Dump();
}

// Esc while a packer runs ends the run after that archive: exit code 0, the
// elapsed time and the farewell, the log closed with the Esc lines, and the
// index keeps what was stamped, so the next run does only the rest.
TEST_F(TerminalRunTest, EscEndsThePassAfterTheCurrentArchive) {
  const std::vector<std::string> names = {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"};
  for (const std::string& name : names) WriteFile(Files() + "/" + name, name);
  const std::string started = root_ / "started";
  const std::string seen = root_ / "seen";
  Start(Config("ARC   ZIP " + HeldPacker() + "\r\nFASTER\r\nLOGFILE " + root_ / "RUN.LOG" +
               "\r\nLOGLEVEL 2 new\r\n"));
  ASSERT_TRUE(WaitForLines(started, 1)) << pane_->Capture().Dump();
  pane_->SendKeys("Escape");
  pane_->Sync();
  Release(1);
  ASSERT_EQ(WaitForExit(), 0) << pane_->Capture().Dump();

  const std::vector<std::string> done = Lines(ReadFile(seen));
  ASSERT_EQ(done.size(), 1u) << ReadFile(seen);
  EXPECT_EQ(ReadFile(started), ReadFile(seen));
  const std::string name = fs::path(done[0]).filename().string();

  const TerminalScreen screen = pane_->Capture();
  EXPECT_TRUE(Like(screen.Text(33, 12, 16), "ON FOR 00:00:0#.")) << screen.Dump();
  const std::string farewell = screen.Row(18);
  const std::size_t column = farewell.find(kFarewell);
  ASSERT_NE(column, std::string::npos) << screen.Dump();
  EXPECT_EQ(farewell.substr(0, column), std::string(column, ' '));
  for (std::size_t c = column; c < farewell.size(); ++c) {
    EXPECT_EQ(screen.At(static_cast<int>(c) + 1, 18).Colour(), kDarkGrey) << "column " << c + 1;
  }
  EXPECT_EQ(screen.Row(19), "");
  EXPECT_EQ(pane_->Cursor(), std::make_pair(0, 19));
  ExpectModesRestored();

  const std::string& bar = kLogBarOpen;
  const std::string& barEnd = kLogBarClose;
  const std::string log = ReadFile(root_ / "RUN.LOG");
  const std::string lastLines =
      LogAreaStart(Files() + "/") + LogIndexed(name) + kLogAreaEnd + kLogEsc + bar;
  const std::size_t at = log.find(lastLines);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.substr(0, bar.size()), bar) << log;
  EXPECT_NE(log.find(" - Pennonix v1.00" + barEnd + "\r\n"), std::string::npos) << log;
  const std::string footer = log.substr(at + lastLines.size());  // date, time, elapsed time
  EXPECT_NE(footer.find(" - on for 00:00:0"), std::string::npos) << log;
  const std::string end = barEnd + "\r\n\r\n";
  EXPECT_TRUE(footer.size() > end.size() &&
              footer.compare(footer.size() - end.size(), end.size(), end) == 0)
      << log;
  EXPECT_EQ(footer.find("\r\n"), footer.size() - 4) << log;  // the footer line, then the empty line

  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord(name));
  EXPECT_FALSE(fs::exists(Files() + "/FILES.$$$"));
  const RunResult next =
      RunPennonix(Config("ARC   ZIP echo @NAME@ >>" + root_ / "seen2" + "\r\nFASTER\r\n"), Files());
  EXPECT_EQ(next.ExitCode, 0) << next.Output;
  const std::vector<std::string> rest = Lines(ReadFile(root_ / "seen2"));
  EXPECT_EQ(rest.size(), names.size() - 1) << ReadFile(root_ / "seen2");
  for (const std::string& path : rest) EXPECT_NE(fs::path(path).filename().string(), name);
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX").size(), 13 * names.size());
}

// Cursor and function keys typed during the pass are read whole and dropped:
// none of them is taken for Esc, and nothing of them stays on the screen.
TEST_F(TerminalRunTest, ExtendedKeysAreIgnored) {
  // ESC [ A, ESC O P, ESC [ 15 ~, ESC [ 6 ~, and a NUL byte, which is a whole
  // key of its own (0, 3): the pass must not wait for another byte after it.
  const std::vector<std::string> keys = {"Up", "F1", "F5", "NPage", "C-Space"};
  for (std::size_t i = 0; i < keys.size(); ++i)
    WriteFile(Files() + "/" + std::string(1, 'A' + i) + ".ZIP", "x");
  const std::string started = root_ / "started";
  const std::string seen = root_ / "seen";
  Start(Config("ARC   ZIP " + HeldPacker() + "\r\n"));
  ASSERT_TRUE(WaitForLines(started, 1)) << pane_->Capture().Dump();
  const TerminalScreen before = pane_->Capture();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    ASSERT_TRUE(WaitForLines(started, i + 1)) << pane_->Capture().Dump();
    pane_->SendKeys(keys[i]);
    pane_->Sync();
    Release(i + 1);
  }
  ASSERT_EQ(WaitForExit(), 0) << pane_->Capture().Dump();

  EXPECT_EQ(Lines(ReadFile(seen)).size(), keys.size()) << ReadFile(seen);
  const TerminalScreen after = pane_->Capture();
  for (int row = 1; row <= 11; ++row) EXPECT_EQ(after.Row(row), before.Row(row)) << "row " << row;
  EXPECT_EQ(after.Text(73, 13, 5), "    5");
  EXPECT_NE(after.Row(18).find(kFarewell), std::string::npos) << after.Dump();
  for (int row = 19; row <= 25; ++row) EXPECT_EQ(after.Row(row), "") << "row " << row;
  EXPECT_FALSE(after.Contains("^[")) << after.Dump();
  EXPECT_FALSE(after.Contains("~")) << after.Dump();
  ExpectModesRestored();
}

// Ctrl-C while the program itself waits (here the message about a missing
// directory) ends the run at once with 255: no error screen, no log footer,
// the status field says that the run ends, and the terminal echoes typed
// lines again.
TEST_F(TerminalRunTest, CtrlCBetweenArchivesEndsTheRun) {
  for (const char* dir : {"first", "later"}) {
    fs::create_directories(Files() + "/" + dir);
    WriteFile(Files() + "/" + dir + "/A.ZIP", "a");
  }
  WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + Files() + "/first\r\nDOWNLOAD " + Files() +
                                     "/none\r\nDOWNLOAD " + Files() + "/later\r\n");
  const std::string seen = root_ / "seen";
  Start(Config("ARC   ZIP echo @NAME@ >>" + seen + "\r\nFILEAREACTL " + root_ / "AREAS.CTL" +
               "\r\nLOGFILE " + root_ / "RUN.LOG" + "\r\nLOGLEVEL 2 new\r\n"));
  ASSERT_TRUE(WaitForScreen(kInvalidDirectory)) << pane_->Capture().Dump();
  const TerminalScreen before = pane_->Capture();
  pane_->SendKeys("C-c");
  ASSERT_EQ(WaitForExit(), 255) << pane_->Capture().Dump();

  EXPECT_EQ(ReadFile(seen), Files() + "/first/A.ZIP\n");
  // The cursor went to the last row, then to a new line: the 25-row pane
  // scrolled by one, and the shell's prompt starts on an empty last row.
  const TerminalScreen screen = pane_->Capture();
  for (int row = 1; row <= 24; ++row) {
    if (row != 11) {
      EXPECT_EQ(screen.Row(row), before.Row(row + 1)) << "row " << row;  // no echo
    }
  }
  EXPECT_EQ(screen.Row(25), "") << screen.Dump();
  EXPECT_EQ(pane_->Cursor(), std::make_pair(0, 24));
  EXPECT_EQ(screen.Text(33, 11, 33), kRunEnding + std::string(33 - kRunEnding.size(), ' '))
      << screen.Dump();
  EXPECT_FALSE(screen.Contains("RUNTIME ERROR")) << screen.Dump();
  EXPECT_FALSE(screen.Contains(kFarewell)) << screen.Dump();
  EXPECT_EQ(screen.Text(1, 10, 1), kDoubleDownRight) << screen.Dump();
  const std::string log = ReadFile(root_ / "RUN.LOG");
  EXPECT_NE(log.find(LogAreaStart(Files() + "/first/") + LogChanged("A.ZIP") + kLogAreaEnd +
                     kInvalidDirectory + " [" + Files() + "/none/]\r\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("on for"), std::string::npos) << log;
  EXPECT_EQ(log.find("later"), std::string::npos) << log;

  ExpectModesRestored();
  pane_->Type("typed again");
  pane_->SendKeys("Enter");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(Run("typed")) == "typed again\n"; }, 5s))
      << ReadFile(Run("typed"));
  EXPECT_TRUE(pane_->Capture().Contains("typed again")) << pane_->Capture().Dump();
}

// Ctrl-C while a packer runs never reaches the packer: the status field says
// that the run ends while the packer still works, the packer finishes, the
// archive it did is indexed, and the run ends with 255 without the log's
// closing lines and without starting another packer.
TEST_F(TerminalRunTest, CtrlCDuringAPackerLetsItFinishThenEndsTheRun) {
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) WriteFile(Files() + "/" + name, name);
  const std::string started = root_ / "started";
  const std::string seen = root_ / "seen";
  Start(Config("ARC   ZIP " + HeldPacker() + "\r\nFASTER\r\nLOGFILE " + root_ / "RUN.LOG" +
               "\r\nLOGLEVEL 2 new\r\n"));
  ASSERT_TRUE(WaitForLines(started, 1)) << pane_->Capture().Dump();
  pane_->SendKeys("C-c");
  ASSERT_TRUE(WaitForScreen(kRunEnding)) << pane_->Capture().Dump();
  EXPECT_FALSE(fs::exists(Run("status"))) << "the packer is still held";
  Release(1);
  ASSERT_EQ(WaitForExit(), 255) << pane_->Capture().Dump();

  const std::vector<std::string> begun = Lines(ReadFile(started));
  ASSERT_EQ(begun.size(), 1u) << ReadFile(started);
  EXPECT_EQ(ReadFile(seen), begun[0] + "\n") << "the packer was not cut short";
  const std::string name = fs::path(begun[0]).filename().string();
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord(name));
  EXPECT_FALSE(fs::exists(Files() + "/FILES.$$$"));
  const std::string log = ReadFile(root_ / "RUN.LOG");
  EXPECT_NE(log.find(LogAreaStart(Files() + "/") + LogIndexed(name)), std::string::npos) << log;
  EXPECT_EQ(log.find("on for"), std::string::npos) << log;
  // The terminal echoed the break while the packer had it; the screen was
  // drawn whole again before the end, so nothing of it stays, and the
  // cursor is below the screen.
  const TerminalScreen screen = pane_->Capture();
  EXPECT_TRUE(screen.Contains(kRunEnding)) << screen.Dump();
  EXPECT_FALSE(screen.Contains(kFarewell)) << screen.Dump();
  EXPECT_FALSE(screen.Contains("^C")) << screen.Dump();
  EXPECT_EQ(screen.Text(1, 10, 1), kDoubleDownRight) << screen.Dump();
  EXPECT_EQ(screen.Row(25), "") << screen.Dump();
  EXPECT_EQ(pane_->Cursor(), std::make_pair(0, 24));
  ExpectModesRestored();
}

// Ctrl-Z stops the program with the cursor below its screen, so that the
// shell's words start on a clean line; continued, it draws the whole
// screen again and goes on.
TEST_F(TerminalRunTest, CtrlZLeavesTheCursorBelowTheScreen) {
  for (const char* name : {"A.ZIP", "B.ZIP"}) WriteFile(Files() + "/" + name, name);
  const std::string started = root_ / "started";
  Start(Config("ARC   ZIP " + HeldPacker() + "\r\n"));
  ASSERT_TRUE(WaitForLines(started, 1)) << pane_->Capture().Dump();
  const TerminalScreen before = pane_->Capture();
  pane_->SendKeys("C-z");
  pane_->Sync();
  ASSERT_TRUE(WaitUntil([&] { return pane_->Cursor() == std::make_pair(0, 24); }, 8s))
      << pane_->Capture().Dump();
  const TerminalScreen stopped = pane_->Capture();
  EXPECT_EQ(stopped.Row(25), "") << stopped.Dump();
  EXPECT_EQ(stopped.Row(10), before.Row(11)) << stopped.Dump();  // scrolled by the new line
  // The script's shell has no job control: it waits on. The program is
  // continued by its process group, which holds the script's shell too.
  ASSERT_GT(pane_->PanePid(), 1);
  ASSERT_EQ(RunShell("kill -CONT -" + std::to_string(pane_->PanePid())), 0);
  // Drawn whole again once the program is back from its packer.
  Release(1);
  ASSERT_TRUE(WaitForLines(started, 2)) << pane_->Capture().Dump();
  ASSERT_TRUE(WaitUntil([&] { return pane_->Capture().Row(11) == before.Row(11); }, 8s))
      << pane_->Capture().Dump();
  EXPECT_FALSE(pane_->Capture().Contains("^Z")) << pane_->Capture().Dump();
  Release(2);
  ASSERT_EQ(WaitForExit(), 0) << pane_->Capture().Dump();
  const TerminalScreen screen = pane_->Capture();
  for (int row = 1; row <= 11; ++row) EXPECT_EQ(screen.Row(row), before.Row(row)) << "row " << row;
  EXPECT_NE(screen.Row(18).find(kFarewell), std::string::npos) << screen.Dump();
  EXPECT_EQ(pane_->Cursor(), std::make_pair(0, 19));
  ExpectModesRestored();
}

// A quiet run on a terminal draws nothing but still reads its keys, without
// echo: Esc ends the pass after the current archive, as without --quiet.
TEST_F(TerminalRunTest, QuietRunStillEndsOnEsc) {
  const std::vector<std::string> names = {"A.ZIP", "B.ZIP", "C.ZIP"};
  for (const std::string& name : names) WriteFile(Files() + "/" + name, name);
  const std::string started = root_ / "started";
  const std::string seen = root_ / "seen";
  Start("--quiet " + Config("ARC   ZIP " + HeldPacker() + "\r\nFASTER\r\nLOGFILE " +
                            root_ / "RUN.LOG" + "\r\nLOGLEVEL 2 new\r\n"));
  ASSERT_TRUE(WaitForLines(started, 1)) << pane_->Capture().Dump();
  pane_->SendKeys("Escape");
  pane_->Sync();
  Release(1);
  ASSERT_EQ(WaitForExit(), 0) << pane_->Capture().Dump();

  EXPECT_EQ(Lines(ReadFile(seen)).size(), 1u) << ReadFile(seen);
  EXPECT_EQ(ReadFile(started), ReadFile(seen));
  const std::string log = ReadFile(root_ / "RUN.LOG");
  EXPECT_NE(log.find(kLogEsc), std::string::npos) << log;
  const TerminalScreen screen = pane_->Capture();
  EXPECT_FALSE(screen.Contains("^[")) << screen.Dump();
  EXPECT_FALSE(screen.Contains(kFarewell)) << screen.Dump();
  ExpectModesRestored();
}

// A second Ctrl-C while the packer still runs interrupts it, for a packer
// that hangs; what it did not finish is not indexed, and the run ends the
// same way.
TEST_F(TerminalRunTest, SecondCtrlCInterruptsAPackerThatHangs) {
  WriteFile(Files() + "/A.ZIP", "a");
  WriteFile(Files() + "/B.ZIP", "b");
  const std::string started = root_ / "started";
  Start(Config("ARC   ZIP " + HeldPacker() + "\r\nFASTER\r\nLOGFILE " + root_ / "RUN.LOG" +
               "\r\nLOGLEVEL 1 new\r\n"));
  ASSERT_TRUE(WaitForLines(started, 1)) << pane_->Capture().Dump();
  pane_->SendKeys("C-c");
  ASSERT_TRUE(WaitForScreen(kRunEnding)) << pane_->Capture().Dump();
  pane_->SendKeys("C-c");
  ASSERT_EQ(WaitForExit(), 255) << pane_->Capture().Dump();

  EXPECT_EQ(Lines(ReadFile(started)).size(), 1u);
  EXPECT_FALSE(fs::exists(root_ / "seen"));
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), "");
  EXPECT_EQ(ReadFile(root_ / "RUN.LOG").substr(0, 20), "PACKER ERROR (#130):")
      << ReadFile(root_ / "RUN.LOG");
  ExpectModesRestored();
}

// A runtime error on a terminal: the error screen in its colours, the error
// line blinking, the cursor behind it.
// A log on a device that takes nothing ends the run at its first line.
TEST_F(TerminalRunTest, RuntimeErrorScreen) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  WriteFile(Files() + "/A.ZIP", "a");
  const std::string args = Config("ARC   ZIP true\r\nLOGFILE /dev/full\r\nLOGLEVEL 2 new\r\n");
  Start(args);
  ASSERT_EQ(WaitForExit(), 101) << pane_->Capture().Dump();
  const TerminalScreen screen = pane_->Capture();

  EXPECT_EQ(screen.Row(4), kErrorTitle) << screen.Dump();
  EXPECT_EQ(screen.At(39, 4).Colour(), kLightMagenta);
  EXPECT_FALSE(screen.At(39, 4).Blink);
  EXPECT_EQ(screen.At(11, 5).Colour(), kMagenta);
  const std::string line = screen.Row(15);
  ASSERT_GE(line.size(), 23u) << screen.Dump();
  EXPECT_EQ(line.substr(0, 23), std::string(23, ' '));
  const std::string error = line.substr(23);
  EXPECT_TRUE(Like(error, "RUNTIME ERROR 101 AT %%%%:%%%%!!!")) << error;
  for (int column = 24; column < 24 + static_cast<int>(error.size()); ++column) {
    EXPECT_EQ(screen.At(column, 15).Colour(), kLightRed) << "column " << column;
    EXPECT_TRUE(screen.At(column, 15).Blink) << "column " << column;
    EXPECT_EQ(screen.At(column, 15).BackColour(), kBlack) << "column " << column;
  }
  EXPECT_EQ(pane_->Cursor(), std::make_pair(23 + static_cast<int>(error.size()), 14));
  ExpectSameAsPrinted(screen, args);
  ExpectModesRestored();
}

// The stops before the pass leave their message on the terminal.
TEST_F(TerminalRunTest, StopMessagesStayOnTheTerminal) {
  const std::string banner = "BANNERFILE " + root_ / "BANNER.TXT" + "\r\n";
  const struct {
    const char* Name;
    std::string Config;  // empty: there is no configuration file
    std::string Message;
    int Colour;
    std::pair<int, int> Cursor;  // column and row from 0
  } cases[] = {
      {"no packers", banner, kNoPackers, kMagenta, {0, 3}},
      {"missing banner",
       "BANNERFILE " + root_ / "NONE.TXT" + "\r\nARC   ZIP true\r\n",
       kNoBanner,
       kMagenta,
       {0, 3}},
      {"missing area list",
       banner + "ARC   ZIP true\r\nFILEAREACTL " + root_ / "NONE.CTL" + "\r\n",
       kNoList,
       kMagenta,
       {3, 0}},
      {"missing configuration", "", kNoConfig, kWhite, {0, 3}},
  };
  const std::string args = ShellQuote(root_ / "STOP.CTL");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(root_ / "STOP.CTL");
    if (!c.Config.empty()) WriteFile(root_ / "STOP.CTL", c.Config);
    Start(args);
    ASSERT_EQ(WaitForExit(), 1) << pane_->Capture().Dump();
    const TerminalScreen screen = pane_->Capture();
    const std::size_t column = screen.Row(2).find(c.Message);
    ASSERT_NE(column, std::string::npos) << screen.Dump();
    EXPECT_EQ(screen.At(static_cast<int>(column) + 1, 2).Colour(), c.Colour);
    EXPECT_EQ(pane_->Cursor(), c.Cursor);
    ExpectSameAsPrinted(screen, args);
    ExpectModesRestored();
  }
}

}  // namespace

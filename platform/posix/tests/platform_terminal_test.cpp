// The screen and keyboard on a real terminal: each case runs the platform in
// a child process whose standard input and output are a pseudo-terminal. The
// tests' terminal emulator reads what was drawn, so the tests check what the
// operator would see, not the bytes the renderer chose.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "platform/tests/screencells.h"
#include "platform/tests/testcommands.h"
#include "tests/terminalscreen.h"

namespace {

// ---- The child side --------------------------------------------------------

using Scenario = void (*)(int report);

void Report(int fd, const std::string& text) {
  ssize_t ignored = write(fd, text.data(), text.size());
  (void)ignored;
}

void Start() {
  char name[] = "pennonix";
  char* argv[] = {name, nullptr};
  DosInit(1, argv);
}

// A marker in the output between two presents; the emulator ignores it.
constexpr char kMark[] = "\x1b]MARK\x07";
void Mark() {
  Report(STDOUT_FILENO, kMark);
}

// ---- The parent side -------------------------------------------------------

struct TerminalRun {
  std::string output;  // everything the child wrote to the terminal
  std::string report;  // what it wrote to the report pipe
  int status = -1;
  struct termios after {};  // the terminal's modes after the child ended
};

// Runs the scenario on a fresh pseudo-terminal. When the report says "ready",
// the input is typed.
TerminalRun RunOnTerminal(const char* term, Scenario scenario, const std::string& input = "") {
  TerminalRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  EXPECT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  const std::string slaveName = ptsname(master);
  const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
  int report[2];
  EXPECT_EQ(pipe(report), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(master);
    close(report[0]);
    setsid();
    const int terminal = open(slaveName.c_str(), O_RDWR);  // becomes the controlling terminal
    dup2(terminal, STDIN_FILENO);
    dup2(terminal, STDOUT_FILENO);
    close(terminal);
    close(slave);
    setenv("TERM", term, 1);
    scenario(report[1]);
    _exit(99);
  }
  close(report[1]);
  fcntl(master, F_SETFL, O_NONBLOCK);
  bool typed = input.empty();
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    struct pollfd fds[2] = {{master, POLLIN, 0}, {report[0], POLLIN, 0}};
    poll(fds, 2, 20);
    char buffer[65536];
    ssize_t got;
    while ((got = read(master, buffer, sizeof buffer)) > 0) run.output.append(buffer, got);
    if (fds[1].revents & POLLIN) {
      if ((got = read(report[0], buffer, sizeof buffer)) > 0) run.report.append(buffer, got);
    }
    if (!typed && run.report.find("ready\n") != std::string::npos) {
      EXPECT_EQ(write(master, input.data(), input.size()), static_cast<ssize_t>(input.size()));
      typed = true;
    }
    if (ended) break;  // one more drain after the end
    ended = waitpid(child, &run.status, WNOHANG) == child;
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &run.status, 0);
    ADD_FAILURE() << "the child did not end";
  }
  char buffer[65536];
  ssize_t got;
  while ((got = read(report[0], buffer, sizeof buffer)) > 0) run.report.append(buffer, got);
  tcgetattr(master, &run.after);
  close(report[0]);
  close(slave);
  close(master);
  return run;
}

const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Every byte and many attributes: cell i holds byte i % 256.
void FillPattern() {
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    ScreenCells()[i * 2] = static_cast<uint8_t>(i % 256);
    ScreenCells()[i * 2 + 1] = static_cast<uint8_t>((i * 7 + i / 256) % 256);
  }
}

// Long enough after the last present for a keyboard poll to present the
// screen itself.
void PauseForAPoll() {
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
}

// ---- Drawing -----------------------------------------------------------------

void DrawPatternTwice(int report) {
  Start();
  FillPattern();
  DosGotoXY(24, 15);
  Mark();
  DosWait(0);
  Mark();
  ScreenCells()[(9 * kScreenColumns + 4) * 2] = 'Q';  // column 5, row 10
  PauseForAPoll();
  DosKeyPressed();
  Mark();
  PauseForAPoll();
  DosKeyPressed();
  Mark();
  Report(report, "mode " + std::to_string(DosVideoMode()) + "\n");
  DosExit(0);
}

std::vector<std::string> SplitAtMarks(const std::string& output) {
  std::vector<std::string> parts;
  size_t start = 0, mark;
  while ((mark = output.find(kMark, start)) != std::string::npos) {
    parts.push_back(output.substr(start, mark - start));
    start = mark + std::strlen(kMark);
  }
  parts.push_back(output.substr(start));
  return parts;
}

TEST(TerminalTest, SixteenColoursShowEveryCellAsTheBufferSays) {
  const TerminalRun run = RunOnTerminal("xterm-256color", DrawPatternTwice);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.report, "mode 3\n");
  const std::vector<std::string> parts = SplitAtMarks(run.output);
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[0], "") << "nothing is drawn before the first present";

  TerminalScreen screen;
  screen.Feed(parts[1]);
  EXPECT_FALSE(screen.Cleared()) << "the terminal is drawn over, not cleared";
  EXPECT_EQ(screen.CursorRow(), 14);
  EXPECT_EQ(screen.CursorColumn(), 23) << "the cursor stands where the console's cursor is";
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    const TerminalCell& cell = screen.At(i % kScreenColumns + 1, i / kScreenColumns + 1);
    const int attribute = (i * 7 + i / 256) % 256;
    SCOPED_TRACE(testing::Message() << "cell " << i << " attribute " << attribute);
    const int byte = i % 256;
    if (byte >= 0x20 && byte < 0x7F) {
      ASSERT_EQ(cell.Char, static_cast<char32_t>(byte));
    }
    ASSERT_GE(cell.Char, U' ') << "a control byte reached the terminal";
    ASSERT_EQ(cell.Foreground, kAnsi[attribute & 7] + (attribute & 8));
    ASSERT_EQ(cell.Background, kAnsi[(attribute >> 4) & 7]);
    ASSERT_EQ(cell.Blink, (attribute & 0x80) != 0);
    ASSERT_FALSE(cell.Bold);
  }
  struct GlyphCase {
    int byte;
    char32_t glyph;
  };
  for (const GlyphCase& g : {GlyphCase{0x00, U' '},
                             {0x01, U'\u263A'},
                             {0x0A, U'\u25D9'},
                             {0x1B, U'\u2190'},
                             {0x7F, U'\u2302'},
                             {0xB0, U'\u2591'},
                             {0xC4, U'\u2500'},
                             {0xE1, U'\u00DF'}}) {
    EXPECT_EQ(screen.At(g.byte % kScreenColumns + 1, g.byte / kScreenColumns + 1).Char, g.glyph)
        << "byte " << g.byte;
  }

  EXPECT_LT(parts[2].size(), 80u) << "one changed cell sends little";
  EXPECT_NE(parts[2].find('Q'), std::string::npos);
  screen.Feed(parts[2]);
  EXPECT_EQ(screen.At(5, 10).Char, U'Q');
  EXPECT_EQ(screen.CursorRow(), 14);
  EXPECT_EQ(screen.CursorColumn(), 23);
  EXPECT_EQ(parts[3], "") << "nothing changed, nothing sent";

  screen.Feed(parts[4]);
  EXPECT_FALSE(screen.AlternateScreen());
  EXPECT_EQ(screen.CursorRow(), 14)
      << "the last screen stays with the cursor where the program left it";
  EXPECT_EQ(screen.CursorColumn(), 23);
  EXPECT_EQ(screen.Pen().Foreground, -1) << "attributes are reset at the end";
  EXPECT_EQ(screen.Pen().Background, -1);
  EXPECT_FALSE(screen.Pen().Blink);
  EXPECT_EQ(parts[4].find("Hello"), std::string::npos);
  EXPECT_TRUE(run.after.c_lflag & ICANON);
  EXPECT_TRUE(run.after.c_lflag & ECHO);
}

TEST(TerminalTest, TheLastCellIsLeftOutWhereWritingItWouldScroll) {
  const TerminalRun run = RunOnTerminal("ansi", DrawPatternTwice);  // wraps at once
  TerminalScreen screen;
  screen.Feed(run.output);
  EXPECT_EQ(screen.At(79, 25).Char, U'\u256C');  // CEh
  EXPECT_EQ(screen.At(80, 25).Char, U' ') << "CFh is not drawn";
}

void DrawAttributes(int report) {
  Start();
  const uint8_t attributes[] = {0x07, 0x0E, 0x8C, 0x70, 0x1F, 0x05};
  for (int i = 0; i < 6; ++i) {
    ScreenCells()[i * 2] = static_cast<uint8_t>('a' + i);
    ScreenCells()[i * 2 + 1] = attributes[i];
  }
  Report(report, "mode " + std::to_string(DosVideoMode()) + "\n");
  DosExit(0);
}

TEST(TerminalTest, EightColoursShowBrightAsBold) {
  const TerminalRun run = RunOnTerminal("xterm", DrawAttributes);
  EXPECT_EQ(run.report, "mode 3\n");
  TerminalScreen screen;
  screen.Feed(run.output);
  struct Expected {
    int Foreground, Background;
    bool Bold, Blink;
  };
  const Expected expected[] = {{7, 0, false, false}, {3, 0, true, false}, {1, 0, true, true},
                               {0, 7, false, false}, {7, 4, true, false}, {5, 0, false, false}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const TerminalCell& cell = screen.At(i + 1, 1);
    EXPECT_EQ(cell.Char, static_cast<char32_t>('a' + i));
    EXPECT_EQ(cell.Foreground, expected[i].Foreground);
    EXPECT_EQ(cell.Background, expected[i].Background);
    EXPECT_EQ(cell.Bold, expected[i].Bold);
    EXPECT_EQ(cell.Blink, expected[i].Blink);
  }
}

TEST(TerminalTest, WithoutColoursTheModeIs7) {
  const TerminalRun run = RunOnTerminal("vt100", DrawAttributes);
  EXPECT_EQ(run.report, "mode 7\n");
  EXPECT_EQ(run.output.find("$<"), std::string::npos) << "padding is not sent as text";
  TerminalScreen screen;
  screen.Feed(run.output);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(screen.At(i + 1, 1).Foreground, -1);
    EXPECT_EQ(screen.At(i + 1, 1).Background, -1);
  }
  EXPECT_TRUE(screen.At(2, 1).Bold) << "bright";
  EXPECT_TRUE(screen.At(4, 1).Reverse) << "light background";
  EXPECT_FALSE(screen.At(1, 1).Reverse);
}

TEST(TerminalTest, AnUnknownTerminalGetsThePrintedScreen) {
  const TerminalRun run = RunOnTerminal("dumb", DrawAttributes);
  EXPECT_EQ(run.report, "mode 3\n") << "as without a terminal";
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.output.substr(0, 8), "abcdef\r\n") << "the text print, through the terminal";
}

// Many presents of random changes: runs of cells with random characters
// and attributes, some of them next to each other, so that the renderer
// sends attributes in parts, joins runs and resets where a part must go.
// The parent makes the same changes to its own copy of the buffer.
constexpr int kRandomPresents = 60;

void RandomChanges(uint8_t* cells, std::mt19937& random) {
  const int runs = static_cast<int>(random() % 12) + 1;
  for (int r = 0; r < runs; ++r) {
    const int start = static_cast<int>(random() % (kScreenColumns * kScreenRows - 1));
    const int length = static_cast<int>(random() % 10) + 1;
    for (int i = start; i < start + length && i < kScreenColumns * kScreenRows - 1; ++i) {
      cells[i * 2] = static_cast<uint8_t>(0x21 + random() % 0x5E);
      cells[i * 2 + 1] = static_cast<uint8_t>(random() % 256);
    }
  }
}

void DrawRandomChanges(int) {
  Start();
  std::mt19937 random(12345);
  DosWait(0);
  Mark();
  for (int p = 0; p < kRandomPresents; ++p) {
    RandomChanges(ScreenCells(), random);
    DosWait(0);
    Mark();
  }
  DosExit(0);
}

TEST(TerminalTest, RandomChangesShowEveryCellAsTheBufferSays) {
  struct TermCase {
    const char* Term;
    int Colours;
  };
  for (const TermCase& t : {TermCase{"xterm-256color", 16}, {"xterm", 8}, {"vt100", 0}}) {
    SCOPED_TRACE(t.Term);
    const TerminalRun run = RunOnTerminal(t.Term, DrawRandomChanges);
    const std::vector<std::string> parts = SplitAtMarks(run.output);
    ASSERT_EQ(parts.size(), static_cast<size_t>(kRandomPresents) + 2);
    std::vector<uint8_t> cells(kScreenBytes, 0);
    for (int i = 0; i < kScreenColumns * kScreenRows; ++i) cells[i * 2 + 1] = 0x07;
    std::mt19937 random(12345);
    TerminalScreen screen;
    screen.Feed(parts[0]);
    for (int p = 0; p < kRandomPresents; ++p) {
      RandomChanges(cells.data(), random);
      screen.Feed(parts[static_cast<size_t>(p) + 1]);

      for (int i = 0; i < kScreenColumns * kScreenRows - 1; ++i) {
        const TerminalCell& cell = screen.At(i % kScreenColumns + 1, i / kScreenColumns + 1);
        const int character = cells[i * 2];
        const int attribute = cells[i * 2 + 1];
        const int foreground = attribute & 0x0F;
        const int background = (attribute >> 4) & 7;
        SCOPED_TRACE(testing::Message()
                     << "present " << p << " cell " << i << " attribute " << attribute);
        if (character >= 0x21 && character < 0x7F) {
          ASSERT_EQ(cell.Char, static_cast<char32_t>(character));
        }
        ASSERT_EQ(cell.Blink, (attribute & 0x80) != 0);
        if (t.Colours == 16) {
          ASSERT_EQ(cell.Foreground, kAnsi[foreground & 7] + (foreground & 8));
          ASSERT_EQ(cell.Background, kAnsi[background]);
          ASSERT_FALSE(cell.Bold);
        } else if (t.Colours == 8) {
          ASSERT_EQ(cell.Foreground, kAnsi[foreground & 7]);
          ASSERT_EQ(cell.Background, kAnsi[background]);
          ASSERT_EQ(cell.Bold, (foreground & 8) != 0);
        } else {
          ASSERT_EQ(cell.Bold, (foreground & 8) != 0);
          ASSERT_EQ(cell.Reverse, background == 7);
        }
      }
    }
    screen.Feed(parts.back());
    EXPECT_EQ(screen.Pen().Foreground, -1) << "attributes are reset at the end";
    EXPECT_FALSE(screen.Pen().Bold);
    EXPECT_FALSE(screen.Pen().Blink);
  }
}

// Runs the command through the interpreter to its end.
void RunCommand(const char* command) {
  int status = 0;
  if (DosStartCommand("/bin/sh", command) != 0) return;
  while (DosWaitCommand(status) == kDosCommandRunning) {
  }
}

// Between two commands less than a quarter of a second apart, the screen is
// not drawn whole again after each: only the changed cells go, and the
// full draw when its quarter of a second has passed.
void TwoQuickCommands(int report) {
  Start();
  FillPattern();
  DosWait(0);
  Mark();
  const auto before = std::chrono::steady_clock::now();
  RunCommand("true");
  Mark();
  RunCommand("true");
  const auto quick = std::chrono::steady_clock::now() - before < std::chrono::milliseconds(200);
  Mark();
  DosWait(600000);
  Mark();
  Report(report, quick ? "quick\n" : "slow\n");
  DosExit(0);
}

TEST(TerminalTest, AFullDrawAfterCommandsAtMostEveryQuarterOfASecond) {
  const TerminalRun run = RunOnTerminal("xterm-256color", TwoQuickCommands);
  const std::vector<std::string> parts = SplitAtMarks(run.output);
  ASSERT_EQ(parts.size(), 5u);
  const auto full = [](const std::string& part) { return part.size() > 2000; };
  EXPECT_TRUE(full(parts[0] + parts[1]));
  // On a machine so busy that the commands took longer, a full draw may
  // have come after them already.
  if (run.report == "quick\n") {
    EXPECT_FALSE(full(parts[1])) << "a full draw within 200 ms of the last";
    EXPECT_FALSE(full(parts[2])) << "a full draw within 200 ms of the last";
    EXPECT_TRUE(full(parts[3])) << "the screen is drawn whole in the pause after the commands";
  } else {
    EXPECT_TRUE(full(parts[1]) || full(parts[2]) || full(parts[3]));
  }
  EXPECT_FALSE(full(parts[4])) << "and then not again at the end";
}

// Right after a present, a keyboard poll and the start and end of a quick
// command send nothing: over a run of quick commands the terminal gets the
// cells that changed once a fiftieth of a second has passed, at a poll or
// around a command, not once or twice for every command.
void QuickSuccession(int report) {
  Start();
  FillPattern();
  DosWait(0);
  RunCommand("true");
  const auto began = std::chrono::steady_clock::now();
  Mark();
  ScreenCells()[(9 * kScreenColumns + 4) * 2] = 'Q';  // column 5, row 10
  DosKeyPressed();
  Mark();
  ScreenCells()[(9 * kScreenColumns + 5) * 2] = 'R';  // column 6, row 10
  RunCommand("true");
  const bool quick = std::chrono::steady_clock::now() - began < std::chrono::milliseconds(15);
  Mark();
  ScreenCells()[(9 * kScreenColumns + 6) * 2] = 'S';  // column 7, row 10
  PauseForAPoll();
  DosKeyPressed();
  Mark();
  Report(report, quick ? "quick\n" : "slow\n");
  DosExit(0);
}

TEST(TerminalTest, QuickPollsAndCommandsLeaveTheirCellsForAFiftiethOfASecond) {
  const TerminalRun run = RunOnTerminal("xterm-256color", QuickSuccession);
  const std::vector<std::string> parts = SplitAtMarks(run.output);
  ASSERT_EQ(parts.size(), 5u);
  // On a machine so busy that the poll or the command came late, they may
  // have sent the cells.
  if (run.report == "quick\n") {
    EXPECT_EQ(parts[1], "") << "the poll right after a command";
    EXPECT_EQ(parts[2], "") << "a quick command right after a present";
  }
  const std::string sent = parts[1] + parts[2] + parts[3];
  for (char c : {'Q', 'R', 'S'}) EXPECT_NE(sent.find(c), std::string::npos) << c;
  EXPECT_NE(parts[3].find('S'), std::string::npos) << "the poll a while later";
}

// A cell that a command's start left for later is drawn while the command
// runs: the command here writes its mark a third of a second after it began.
void CellLeftForLaterDuringACommand(int) {
  Start();
  FillPattern();
  DosWait(0);
  RunCommand("true");
  Mark();
  ScreenCells()[(9 * kScreenColumns + 4) * 2] = 'Q';  // column 5, row 10
  RunCommand("sleep 0.3; printf '\\033]MARK\\007'");
  DosExit(0);
}

TEST(TerminalTest, ACellLeftForLaterIsDrawnWhileTheCommandRuns) {
  const TerminalRun run = RunOnTerminal("xterm-256color", CellLeftForLaterDuringACommand);
  const std::vector<std::string> parts = SplitAtMarks(run.output);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_NE(parts[1].find('Q'), std::string::npos) << "before the command's mark";
}

// ---- Keys ------------------------------------------------------------------

void ReadKeys(int report) {
  Start();
  struct termios modes {};
  tcgetattr(STDIN_FILENO, &modes);
  if (modes.c_lflag & (ICANON | ECHO)) Report(report, "not in key mode\n");
  if (!(modes.c_lflag & ISIG)) Report(report, "Ctrl-C would not raise SIGINT\n");
  Report(report, "ready\n");
  std::string codes;
  for (int i = 0; i < 19; ++i) codes += std::to_string(DosReadKey()) + " ";
  usleep(100000);
  if (DosKeyPressed()) codes += "and more: " + std::to_string(DosReadKey());
  Report(report, codes + "\n");
  DosExit(0);
}

TEST(TerminalTest, KeysAndEscapeSequences) {
  const std::string typed =
      "\x1b[A"     // up
      "x"          // a plain key
      "\x1bOP"     // F1 in application mode
      "\x1b[15~"   // F5
      "\x1b[1;5C"  // Ctrl+right: still right
      "\x1b[[A"    // F1 on the Linux console
      "\r"         // Enter
      "\x1b"
      "x"        // Esc and a key at once
      "\x1b[3~"  // Delete
      "\x1b[Z"   // some other key
      "\x1b";    // a lone Esc
  const TerminalRun run = RunOnTerminal("xterm-256color", ReadKeys, typed);
  EXPECT_EQ(run.report, "ready\n0 72 120 0 59 0 63 0 77 0 59 13 27 120 0 83 0 255 27 \n")
      << "lone Esc is 27, sequences are one extended key, nothing is left over";
  EXPECT_TRUE(run.after.c_lflag & ECHO);
}

// Ctrl-C typed on the terminal raises SIGINT (key mode keeps ISIG) and ends
// even a long pause at once.
void LongPause(int report) {
  Start();
  Report(report, "ready\n");
  DosWait(10000000);
  _exit(1);
}

TEST(TerminalTest, CtrlCEndsAPauseWith255) {
  const auto start = std::chrono::steady_clock::now();
  const TerminalRun run = RunOnTerminal("xterm-256color", LongPause, "\x03");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 255);
  EXPECT_TRUE(run.after.c_lflag & ECHO);
}

// ---- Commands on the terminal ----------------------------------------------

void CommandOnTerminal(int report) {
  Start();
  FillPattern();
  DosWait(0);
  int status = -1;
  const int result = RunToItsEnd("/bin/sh",
                                 "stty -a </dev/tty | grep -qw -e -icanon -e -echo && exit 1; "
                                 "printf '\\033]MARK\\007'; exit 0",
                                 status);
  Report(report, "result " + std::to_string(result) + " status " + std::to_string(status) + "\n");
  struct termios modes {};
  tcgetattr(STDIN_FILENO, &modes);
  if (modes.c_lflag & (ICANON | ECHO)) Report(report, "key mode not back\n");
  DosExit(0);
}

TEST(TerminalTest, CommandsRunInTheNormalModeAndTheScreenIsRedrawnAfter) {
  const TerminalRun run = RunOnTerminal("xterm-256color", CommandOnTerminal);
  EXPECT_EQ(run.report, "result 0 status 0\n");
  const std::vector<std::string> parts = SplitAtMarks(run.output);
  ASSERT_EQ(parts.size(), 2u);
  TerminalScreen screen;
  screen.Feed(std::string(80 * 25, '.'));  // the command scribbled over everything
  screen.Feed("\x1b[H");
  screen.Feed(parts[1]);
  for (int i = 0x20; i < 0x7F; ++i) {
    EXPECT_EQ(screen.At(i % kScreenColumns + 1, i / kScreenColumns + 1).Char,
              static_cast<char32_t>(i));
  }
}

// ---- Ends nobody planned ------------------------------------------------------

void AbortOnTerminal(int) {
  Start();
  FillPattern();
  DosWait(0);
  std::abort();
}

TEST(TerminalTest, ADeathBySignalGivesTheTerminalBack) {
  const TerminalRun run = RunOnTerminal("xterm-256color", AbortOnTerminal);
  ASSERT_TRUE(WIFSIGNALED(run.status));
  EXPECT_EQ(WTERMSIG(run.status), SIGABRT) << "the signal still ends the process";
  EXPECT_TRUE(run.after.c_lflag & ICANON);
  EXPECT_TRUE(run.after.c_lflag & ECHO);
  TerminalScreen screen;
  screen.Feed(run.output);
  EXPECT_EQ(screen.Pen().Foreground, -1) << "colours reset";
}

// Ctrl-Z stops the program with the terminal in its normal mode; after the
// shell continues it, key mode is back and the whole screen is drawn again.
void StoppedAndContinued(int report) {
  Start();
  FillPattern();
  DosWait(0);
  raise(SIGTSTP);
  struct termios modes {};
  tcgetattr(STDIN_FILENO, &modes);
  if (modes.c_lflag & (ICANON | ECHO)) Report(report, "key mode not back\n");
  Mark();
  DosKeyPressed();
  DosExit(0);
}

// Plays the shell: runs the scenario as a job in the foreground, reports the
// terminal's modes while the job is stopped, then continues it.
void JobControlShell(int report) {
  const pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    while (tcgetpgrp(STDIN_FILENO) != getpgrp()) usleep(1000);
    StoppedAndContinued(report);
    _exit(99);
  }
  setpgid(job, job);
  signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(STDIN_FILENO, job);
  int status = 0;
  waitpid(job, &status, WUNTRACED);
  if (!WIFSTOPPED(status)) _exit(98);
  struct termios modes {};
  tcgetattr(STDIN_FILENO, &modes);
  Report(report, (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) ? "stopped: normal modes\n"
                                                                    : "stopped: key mode\n");
  kill(job, SIGCONT);
  waitpid(job, &status, 0);
  _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 97);
}

TEST(TerminalTest, StopAndContinue) {
  const TerminalRun run = RunOnTerminal("xterm-256color", JobControlShell);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  EXPECT_EQ(run.report, "stopped: normal modes\n");
  const std::vector<std::string> parts = SplitAtMarks(run.output);
  ASSERT_EQ(parts.size(), 2u);
  TerminalScreen screen;
  screen.Feed(parts[1]);
  EXPECT_EQ(screen.At(66, 1).Char, U'A') << "everything drawn again after the stop";
  EXPECT_EQ(screen.At(80, 25).Char, U'\u2567');  // the last cell holds CFh
}

}  // namespace

// The screen and keyboard on a real terminal: each case runs the platform in
// a child process whose standard input and output are a pseudo-terminal. A
// small terminal emulator reads what was drawn, so the tests check what the
// operator would see, not the bytes the renderer chose.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dosservices.h"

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

uint8_t* Cells() {
  return DosScreenBuffer(DosVideoMode());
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

// ---- A terminal emulator, as much as the tests need -------------------------

struct Cell {
  char32_t ch = U' ';
  int fg = -1, bg = -1;  // terminal colour numbers, -1 the default
  bool bold = false, blink = false, reverse = false;
};

struct Emulator {
  Cell cells[kScreenRows][kScreenColumns];
  int row = 0, column = 0;
  Cell pen;
  bool alternateScreen = false;
  bool cleared = false;

  void Put(char32_t ch) {
    if (column >= kScreenColumns) {
      column = 0;
      ++row;
    }
    if (row < kScreenRows) {
      cells[row][column] = pen;
      cells[row][column].ch = ch;
    }
    ++column;
  }

  void Sgr(const std::vector<int>& params) {
    for (size_t i = 0; i < params.size(); ++i) {
      const int p = params[i];
      if (p == 0)
        pen = Cell{};
      else if (p == 1)
        pen.bold = true;
      else if (p == 5)
        pen.blink = true;
      else if (p == 7)
        pen.reverse = true;
      else if (p >= 30 && p <= 37)
        pen.fg = p - 30;
      else if (p == 39)
        pen.fg = -1;
      else if (p >= 40 && p <= 47)
        pen.bg = p - 40;
      else if (p == 49)
        pen.bg = -1;
      else if (p >= 90 && p <= 97)
        pen.fg = p - 90 + 8;
      else if (p >= 100 && p <= 107)
        pen.bg = p - 100 + 8;
      else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
        (p == 38 ? pen.fg : pen.bg) = params[i + 2];
        i += 2;
      }
    }
  }

  void Feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const uint8_t b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1B && i + 1 < bytes.size()) {
        const char kind = bytes[i + 1];
        if (kind == '[') {
          size_t j = i + 2;
          std::string params;
          while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E)) params += bytes[j++];
          const char final = j < bytes.size() ? bytes[j] : 0;
          i = j + 1;
          if (params.find("?1049") != std::string::npos ||
              params.find("?47") != std::string::npos) {
            alternateScreen = alternateScreen || final == 'h';
          }
          std::vector<int> numbers;
          if (params.empty() || params[0] != '?') {
            int n = 0;
            bool any = false;
            for (char c : params + ";") {
              if (c >= '0' && c <= '9') {
                n = n * 10 + (c - '0');
                any = true;
              } else {
                numbers.push_back(any ? n : 0);
                n = 0;
                any = false;
              }
            }
          }
          if (final == 'm') Sgr(numbers);
          if (final == 'J') cleared = true;
          if (final == 'H' || final == 'f') {
            row = (numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1) - 1;
            column = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
          }
        } else if (kind == ']') {
          const size_t end = bytes.find('\x07', i);
          i = end == std::string::npos ? bytes.size() : end + 1;
        } else if (kind == '(' || kind == ')') {
          i += 3;
        } else {
          i += 2;
        }
        continue;
      }
      if (b < 0x20 || b == 0x7F) {
        if (b == '\r') column = 0;
        if (b == '\n') ++row;
        if (b == '\b' && column > 0) --column;
        ++i;
        continue;
      }
      // UTF-8
      char32_t ch = b;
      int extra = 0;
      if (b >= 0xF0)
        ch = b & 0x07, extra = 3;
      else if (b >= 0xE0)
        ch = b & 0x0F, extra = 2;
      else if (b >= 0xC0)
        ch = b & 0x1F, extra = 1;
      ++i;
      for (int k = 0; k < extra && i < bytes.size(); ++k, ++i) ch = (ch << 6) | (bytes[i] & 0x3F);
      Put(ch);
    }
  }
};

const int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Every byte and many attributes: cell i holds byte i % 256.
void FillPattern() {
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    Cells()[i * 2] = static_cast<uint8_t>(i % 256);
    Cells()[i * 2 + 1] = static_cast<uint8_t>((i * 7 + i / 256) % 256);
  }
}

// ---- Drawing -----------------------------------------------------------------

void DrawPatternTwice(int report) {
  Start();
  FillPattern();
  DosGotoXY(24, 15);
  Mark();
  DosWait(0);
  Mark();
  Cells()[(9 * kScreenColumns + 4) * 2] = 'Q';  // column 5, row 10
  DosKeyPressed();
  Mark();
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

  Emulator screen;
  screen.Feed(parts[1]);
  EXPECT_FALSE(screen.cleared) << "the terminal is drawn over, not cleared";
  EXPECT_EQ(screen.row, 14);
  EXPECT_EQ(screen.column, 23) << "the cursor stands where the console's cursor is";
  for (int i = 0; i < kScreenColumns * kScreenRows; ++i) {
    const Cell& cell = screen.cells[i / kScreenColumns][i % kScreenColumns];
    const int attribute = (i * 7 + i / 256) % 256;
    SCOPED_TRACE(testing::Message() << "cell " << i << " attribute " << attribute);
    const int byte = i % 256;
    if (byte >= 0x20 && byte < 0x7F) {
      ASSERT_EQ(cell.ch, static_cast<char32_t>(byte));
    }
    ASSERT_GE(cell.ch, U' ') << "a control byte reached the terminal";
    ASSERT_EQ(cell.fg, kAnsi[attribute & 7] + (attribute & 8));
    ASSERT_EQ(cell.bg, kAnsi[(attribute >> 4) & 7]);
    ASSERT_EQ(cell.blink, (attribute & 0x80) != 0);
    ASSERT_FALSE(cell.bold);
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
    EXPECT_EQ(screen.cells[g.byte / kScreenColumns][g.byte % kScreenColumns].ch, g.glyph)
        << "byte " << g.byte;
  }

  EXPECT_LT(parts[2].size(), 80u) << "one changed cell sends little";
  EXPECT_NE(parts[2].find('Q'), std::string::npos);
  screen.Feed(parts[2]);
  EXPECT_EQ(screen.cells[9][4].ch, U'Q');
  EXPECT_EQ(screen.row, 14);
  EXPECT_EQ(screen.column, 23);
  EXPECT_EQ(parts[3], "") << "nothing changed, nothing sent";

  screen.Feed(parts[4]);
  EXPECT_FALSE(screen.alternateScreen);
  EXPECT_EQ(screen.row, 14) << "the last screen stays with the cursor where the program left it";
  EXPECT_EQ(screen.column, 23);
  EXPECT_EQ(screen.pen.fg, -1) << "attributes are reset at the end";
  EXPECT_EQ(screen.pen.bg, -1);
  EXPECT_FALSE(screen.pen.blink);
  EXPECT_EQ(parts[4].find("Hello"), std::string::npos);
  EXPECT_TRUE(run.after.c_lflag & ICANON);
  EXPECT_TRUE(run.after.c_lflag & ECHO);
}

TEST(TerminalTest, TheLastCellIsLeftOutWhereWritingItWouldScroll) {
  const TerminalRun run = RunOnTerminal("ansi", DrawPatternTwice);  // wraps at once
  Emulator screen;
  screen.Feed(run.output);
  EXPECT_EQ(screen.cells[24][78].ch, U'\u256C');  // CEh
  EXPECT_EQ(screen.cells[24][79].ch, U' ') << "CFh is not drawn";
}

void DrawAttributes(int report) {
  Start();
  const uint8_t attributes[] = {0x07, 0x0E, 0x8C, 0x70, 0x1F, 0x05};
  for (int i = 0; i < 6; ++i) {
    Cells()[i * 2] = static_cast<uint8_t>('a' + i);
    Cells()[i * 2 + 1] = attributes[i];
  }
  Report(report, "mode " + std::to_string(DosVideoMode()) + "\n");
  DosExit(0);
}

TEST(TerminalTest, EightColoursShowBrightAsBold) {
  const TerminalRun run = RunOnTerminal("xterm", DrawAttributes);
  EXPECT_EQ(run.report, "mode 3\n");
  Emulator screen;
  screen.Feed(run.output);
  struct Expected {
    int fg, bg;
    bool bold, blink;
  };
  const Expected expected[] = {{7, 0, false, false}, {3, 0, true, false}, {1, 0, true, true},
                               {0, 7, false, false}, {7, 4, true, false}, {5, 0, false, false}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const Cell& cell = screen.cells[0][i];
    EXPECT_EQ(cell.ch, static_cast<char32_t>('a' + i));
    EXPECT_EQ(cell.fg, expected[i].fg);
    EXPECT_EQ(cell.bg, expected[i].bg);
    EXPECT_EQ(cell.bold, expected[i].bold);
    EXPECT_EQ(cell.blink, expected[i].blink);
  }
}

TEST(TerminalTest, WithoutColoursTheModeIs7) {
  const TerminalRun run = RunOnTerminal("vt100", DrawAttributes);
  EXPECT_EQ(run.report, "mode 7\n");
  EXPECT_EQ(run.output.find("$<"), std::string::npos) << "padding is not sent as text";
  Emulator screen;
  screen.Feed(run.output);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(screen.cells[0][i].fg, -1);
    EXPECT_EQ(screen.cells[0][i].bg, -1);
  }
  EXPECT_TRUE(screen.cells[0][1].bold) << "bright";
  EXPECT_TRUE(screen.cells[0][3].reverse) << "light background";
  EXPECT_FALSE(screen.cells[0][0].reverse);
}

TEST(TerminalTest, AnUnknownTerminalGetsThePrintedScreen) {
  const TerminalRun run = RunOnTerminal("dumb", DrawAttributes);
  EXPECT_EQ(run.report, "mode 3\n") << "as without a terminal";
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.output.substr(0, 8), "abcdef\r\n") << "the text print, through the terminal";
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
  const int result = DosRunCommand("/bin/sh",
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
  Emulator screen;
  screen.Feed(std::string(80 * 25, '.'));  // the command scribbled over everything
  screen.Feed("\x1b[H");
  screen.Feed(parts[1]);
  for (int i = 0x20; i < 0x7F; ++i) {
    EXPECT_EQ(screen.cells[i / kScreenColumns][i % kScreenColumns].ch, static_cast<char32_t>(i));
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
  Emulator screen;
  screen.Feed(run.output);
  EXPECT_EQ(screen.pen.fg, -1) << "colours reset";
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
  Emulator screen;
  screen.Feed(parts[1]);
  EXPECT_EQ(screen.cells[0][0x41].ch, U'A') << "everything drawn again after the stop";
  EXPECT_EQ(screen.cells[24][79].ch, U'\u2567');  // the last cell holds CFh
}

}  // namespace

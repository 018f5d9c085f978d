// The end of the process: the exit-handler chain, run-time errors, breaks,
// and the last screen printed as text when there is no terminal. Each case
// runs in a child process; its standard output goes to a file.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "platform/posix/tests/posixsupport.h"

namespace {

// What DosSetExitHandler returned last, that is the handler installed before the current one.
// Reporter hands it back, and a null here ends the chain. Each case sets it in its own child
// process, so no value carries over to the next case.
DosExitHandler gSaved = nullptr;

// Standard output is redirected before DosInit, so the platform starts with a file there and not a
// terminal. Standard error stays as it is, since the death tests match their patterns against it.
void Start(const std::string& stdoutPath = "/dev/null") {
  RedirectStdout(stdoutPath);
  char name[] = "pennonix";
  char first[] = "CONFIG.CTL";
  char* argv[] = {name, first, nullptr};
  DosInit(2, argv);
}

void Say(const char* text) {
  std::fputs(text, stderr);
}

// Like the program's error screen: puts the saved handler back, reports.
void Reporter() {
  DosSetExitHandler(gSaved);
  uint16_t segment = 0, offset = 0;
  if (DosErrorLocation(segment, offset)) {
    std::fprintf(stderr, "[error %d at %04X:%04X]", DosErrorCode(), segment, offset);
  } else {
    Say("[no error]");
  }
}
// Installs nothing, so the chain ends after it.
void First() {
  Say("[first]");
}
void Installer() {
  Say("[installer]");
  DosSetExitHandler(First);
}

void EndWithChain() {
  Start();
  // The first call returns null and the second returns First. DosExit(3) then runs Reporter, which
  // reinstalls First, and First runs next. The anchored pattern also shows that First runs once,
  // although it never removes itself.
  gSaved = DosSetExitHandler(First);
  EXPECT_EQ(gSaved, nullptr);
  gSaved = DosSetExitHandler(Reporter);
  DosExit(3);
}

TEST(ExitDeathTest, HandlersRunInChainAndTheCodeIsKept) {
  EXPECT_EXIT(EndWithChain(), testing::ExitedWithCode(3), "^\\[no error\\]\\[first\\]$");
}

void HandlerInstallsAnother() {
  Start();
  DosSetExitHandler(Installer);
  DosExit(0);
}

TEST(ExitDeathTest, AHandlerInstalledByAHandlerRunsNext) {
  EXPECT_EXIT(HandlerInstallsAnother(), testing::ExitedWithCode(0), "^\\[installer\\]\\[first\\]$");
}

void RunErrorThenEnd() {
  Start();
  gSaved = DosSetExitHandler(First);
  gSaved = DosSetExitHandler(Reporter);
  // The error number becomes the exit code, and the return address supplies the place that
  // Reporter prints.
  DosRaiseRunError(101, __builtin_return_address(0));
}

TEST(ExitDeathTest, RunErrorRecordsCodeAndPlace) {
  EXPECT_EXIT(RunErrorThenEnd(), testing::ExitedWithCode(101),
              "^\\[error 101 at [0-9A-F]{4}:[0-9A-F]{4}\\]\\[first\\]$");
}

// The place is counted from the program's load address, so it lies within
// the program file, whatever address the loader chose.
void ReportPlaceOfThisFunction() {
  Start();
  DosSetExitHandler([] {
    uint16_t segment = 0, offset = 0;
    DosErrorLocation(segment, offset);
    // Segment is the high half and offset the low half: 0001:2340 gives 0x12340. Should stat fail,
    // the size stays 0 and the check below rejects every place.
    const unsigned long place = (static_cast<unsigned long>(segment) << 16) | offset;
    struct stat info {};
    stat("/proc/self/exe", &info);
    if (place == 0 || place >= static_cast<unsigned long>(info.st_size)) {
      std::fprintf(stderr, "place %lx outside the program\n", place);
      std::_Exit(1);
    }
  });
  DosRaiseRunError(2, reinterpret_cast<const void*>(&ReportPlaceOfThisFunction));
}

TEST(ExitDeathTest, RunErrorPlaceIsRelativeToTheProgram) {
  EXPECT_EXIT(ReportPlaceOfThisFunction(), testing::ExitedWithCode(2), "");
}

void RunErrorInsideAHandler() {
  Start();
  gSaved = DosSetExitHandler(First);
  // Raises an error while DosExit(0) is already running the chain. The result of installing
  // Reporter is dropped, so gSaved is still First: Reporter runs next, then First, and code 5
  // replaces 0.
  gSaved = DosSetExitHandler([] {
    DosSetExitHandler(gSaved);
    DosSetExitHandler(Reporter);
    DosRaiseRunError(5, nullptr);
  });
  DosExit(0);
}

TEST(ExitDeathTest, RunErrorInsideAHandlerRunsTheRestWithItsCode) {
  EXPECT_EXIT(RunErrorInsideAHandler(), testing::ExitedWithCode(5),
              "^\\[error 5 at [0-9A-F:]+\\]\\[first\\]$");
}

void BreakWhilePolling(int signal) {
  Start();
  gSaved = DosSetExitHandler(Reporter);
  raise(signal);
  DosKeyPressed();
  // Reached if neither the signal nor the poll ended the process; _Exit runs no handlers, so code
  // 1 fails the case.
  std::_Exit(1);
}

TEST(ExitDeathTest, BreakSignalsEndWith255WithoutError) {
  for (int signal : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(BreakWhilePolling(signal), testing::ExitedWithCode(255), "^\\[no error\\]$");
  }
}

void LeaveWithoutDosExit() {
  Start();
  gSaved = DosSetExitHandler(Reporter);
  std::exit(7);
}

TEST(ExitDeathTest, LeavingWithoutDosExitStillRunsTheHandlers) {
  EXPECT_EXIT(LeaveWithoutDosExit(), testing::ExitedWithCode(7), "^\\[no error\\]$");
}

void RunErrorWhileLeavingWithoutDosExit() {
  Start();
  DosSetExitHandler([] {
    DosSetExitHandler(Reporter);
    DosRaiseRunError(162, nullptr);
  });
  std::exit(0);
}

TEST(ExitDeathTest, RunErrorWhileLeavingWithoutDosExitEndsWithItsCode) {
  EXPECT_EXIT(RunErrorWhileLeavingWithoutDosExit(), testing::ExitedWithCode(162),
              "^\\[error 162 at [0-9A-F:]+\\]$");
}

TEST(ExitDeathTest, ArgumentsAndProgramPath) {
  auto check = [] {
    Start();
    // The count leaves out the program name: argc 2 gives 1. Index 0 and an index past the end
    // both give an empty string.
    if (DosArgCount() != 1 || DosArg(1) != "CONFIG.CTL" || DosArg(2) != "" || DosArg(0) != "") {
      std::_Exit(1);
    }
    // readlink writes no terminator, so the zero fill and the spared last byte provide it.
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0 || DosProgramPath() != self) {
      std::_Exit(2);
    }
    std::_Exit(0);
  };
  EXPECT_EXIT(check(), testing::ExitedWithCode(0), "");
}

// The last screen, printed to a file that stands for a pipe or cron's mail.
void PaintAndEnd(const std::string& out) {
  Start(out);
  DosSetTextAttr(0x1F);
  DosClearScreen();
  DosWriteText("Hello, sysop   ");
  DosGotoXY(1, 3);
  // The explicit length keeps the zero byte, where a plain literal would end the string. The
  // closing bar keeps the no-break space from 0xFF off the end of the line.
  DosWriteText(std::string("\x01\x02\x7F\x00\xB0\xC4\xDB\xE1\xFF|", 10));
  DosGotoXY(1, 25);
  DosWriteText("bottom");
  uint8_t* cells = DosScreenBuffer(DosVideoMode());
  // A cell is two bytes, character first: with 80 columns this is byte (5 * 80 + 79) * 2 = 958.
  cells[(5 * kScreenColumns + 79) * 2] = '>';  // row 6, column 80
  DosExit(0);
}

TEST(ExitDeathTest, WithoutATerminalTheLastScreenIsPrinted) {
  TempDir scratch;
  const std::string out = scratch.Path("screen.txt");
  EXPECT_EXIT(PaintAndEnd(out), testing::ExitedWithCode(0), "");
  // All 25 rows are printed, without trailing blanks: "sysop   " loses its three, and an empty row
  // is a bare newline.
  std::string expected = "Hello, sysop\n\n";
  expected += "\u263A\u263B\u2302 \u2591\u2500\u2588\u00DF\u00A0|\n";
  expected += "\n\n" + std::string(79, ' ') + ">\n";
  for (int row = 7; row <= 24; ++row) expected += "\n";
  expected += "bottom\n";
  EXPECT_EQ(ReadFile(out), expected);
}

// "pennonix | head -1": the reader is gone before the last screen is
// printed; the exit code must still be the program's.
void EndIntoAClosedPipe() {
  // Start is not used, as it would send standard output to a file. The read end is closed first,
  // so printing the screen meets a broken pipe; a death by SIGPIPE would not count as exit code 3.
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::_Exit(1);
  close(pipeFds[0]);
  dup2(pipeFds[1], STDOUT_FILENO);
  char name[] = "pennonix";
  char* argv[] = {name, nullptr};
  DosInit(1, argv);
  DosWriteText("lost");
  DosExit(3);
}

TEST(ExitDeathTest, AClosedPipeDoesNotChangeTheExitCode) {
  EXPECT_EXIT(EndIntoAClosedPipe(), testing::ExitedWithCode(3), "");
}

}  // namespace

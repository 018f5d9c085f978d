// End-to-end tests of the Windows build: pennonix.exe run under wine on
// real directories, without a console, its final screen as printed and its
// files compared with what the Linux build makes of the same setup. The
// tests are skipped when the build has no Windows program to test
// (PENNONIX_WINDOWS_PROGRAM, set by scripts/test).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "tests/hostilenames.h"
#include "tests/testsupport.h"
#include "tests/tmuxpane.h"

namespace fs = std::filesystem;

namespace {

const std::string kWindowsProgram = PENNONIX_WINDOWS_PROGRAM;
const std::string kWine = std::string(PENNONIX_SOURCE_DIR) + "/scripts/wine";

// The Linux root is drive Z: in wine's prefix.
std::string WinPath(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

RunResult Split(RunResult result) {
  std::istringstream lines(result.Output);
  std::string line;
  while (std::getline(lines, line)) result.Screen.push_back(line);
  return result;
}

// Runs the Windows program under wine in `cwd` with the Windows words `args`;
// `env` goes in front of wine (VAR=value ...; WINEPATH puts directories in
// front of the Windows PATH).
RunResult RunWindows(const std::string& args, const std::string& cwd, const std::string& env = "") {
  RunResult result;
  result.ExitCode = RunShell("cd " + ShellQuote(cwd) + " && " + env + " " + ShellQuote(kWine) +
                                 " " + ShellQuote(kWindowsProgram) + " " + args,
                             &result.Output, &result.Errors);
  return Split(result);
}

// Runs a batch file through wine's cmd.exe, named by its full path: wine
// would take a CMD.EXE in `cwd` for "cmd". `env` as for RunWindows.
RunResult RunBatch(const std::string& batch, const std::string& cwd, const std::string& env = "") {
  RunResult result;
  result.ExitCode =
      RunShell("cd " + ShellQuote(cwd) + " && " + env + " " + ShellQuote(kWine) +
                   " 'C:\\windows\\system32\\cmd.exe' /c " + ShellQuote(WinPath(batch)),
               &result.Output, &result.Errors);
  return Split(result);
}

// A board with a banner, a download directory and a configuration for each
// build. Configuration texts name paths as $D/... and get them in the form
// of the build that reads them.
class WineTest : public DiskBoardTest {
 protected:
  WineTest() : DiskBoardTest("banner\r\n") {}
  void SetUp() override {
    if (kWindowsProgram.empty()) GTEST_SKIP() << "no Windows build to test (see scripts/test)";
    if (!fs::exists(kWindowsProgram)) GTEST_SKIP() << "not built: " << kWindowsProgram;
    DiskBoardTest::SetUp();
  }

  std::string Log() const { return ReadFile(root_ / "RUN.LOG"); }
  // The download directory as the program shows the current directory:
  // upper-cased, as every path of an area.
  std::string WinFiles() const { return Upcase(WinPath(Files())); }

  std::string ForWindows(std::string text) const {
    for (size_t at; (at = text.find("$D")) != std::string::npos;) {
      size_t end = text.find_first_of(" \r\n", at);
      if (end == std::string::npos) end = text.size();
      text.replace(at, end - at,
                   WinPath(root_.Path().string() + text.substr(at + 2, end - at - 2)));
    }
    return text;
  }
  std::string ForLinux(std::string text) const {
    for (size_t at; (at = text.find("$D")) != std::string::npos;) {
      text.replace(at, 2, root_.Path().string());
    }
    return text;
  }

  // Runs the Windows build with the configuration, from the download
  // directory. A configuration without a BANNERFILE line gets the banner.
  RunResult Windows(const std::string& config, const std::string& env = "") {
    WriteFile(root_ / "WIN.CTL", ForWindows(WithBanner(config)));
    return RunWindows(ShellQuote(WinPath(root_ / "WIN.CTL")), Files(), env);
  }

  // A directory on the Windows PATH with PWN.BAT, the trap that hostile
  // names try to run: it leaves the file PWNED when it runs. Returns what
  // puts the directory on the PATH of a run.
  std::string TrapOnThePath() {
    fs::create_directories(root_ / "trapbin");
    WriteFile(root_ / "trapbin/PWN.BAT", "@echo ran>>\"" + WinPath(Trap()) + "\"\r\n");
    return "WINEPATH=" + ShellQuote(WinPath(root_ / "trapbin"));
  }
  std::string Trap() const { return root_ / "PWNED"; }
  RunResult Linux(const std::string& config) {
    WriteFile(root_ / "LINUX.CTL", ForLinux(WithBanner(config)));
    return RunPennonix(ShellQuote(root_ / "LINUX.CTL"), Files());
  }

  static std::string WithBanner(const std::string& config) {
    if (config.find("BANNERFILE") != std::string::npos) return config;
    return "BANNERFILE $D/BANNER.TXT\r\n" + config;
  }
};

// ---- Stops ------------------------------------------------------------------

TEST_F(WineTest, StopsShowWhatTheLinuxBuildShows) {
  const struct {
    const char* Name;
    std::string Config;  // empty: no configuration file
    std::string Row2;
  } cases[] = {
      {"missing configuration", "", kNoConfig},
      {"missing banner", "BANNERFILE $D/NOBANNER.TXT\r\nARC   ZIP x\r\n", Centred(kNoBanner)},
      {"no packers", "FASTER\r\n", Centred(kNoPackers)},
      {"missing file-area list", "FILEAREACTL $D/NONE.CTL\r\nARC   ZIP x\r\n", Centred(kNoList)},
  };
  for (const auto& c : cases) {
    fs::remove(root_ / "WIN.CTL");
    fs::remove(root_ / "LINUX.CTL");
    const bool none = c.Config.empty();
    const RunResult windows =
        none ? RunWindows(ShellQuote(WinPath(root_ / "WIN.CTL")), Files()) : Windows(c.Config);
    const RunResult linux =
        none ? RunPennonix(ShellQuote(root_ / "LINUX.CTL"), Files()) : Linux(c.Config);
    EXPECT_EQ(windows.ExitCode, 1) << c.Name << windows.Errors;
    ASSERT_EQ(windows.Screen.size(), 25u) << c.Name << windows.Output;
    EXPECT_EQ(windows.Screen[1], c.Row2) << c.Name;
    EXPECT_EQ(windows.Screen, linux.Screen) << c.Name;
    EXPECT_FALSE(fs::exists(root_ / "RUN.LOG"));
  }
  EXPECT_TRUE(fs::is_empty(Files()));  // nothing written
}

// The options on the Windows build: the same lines as on Linux, on
// standard output or standard error, and no screen.
TEST_F(WineTest, OptionsAnswerInLines) {
  const std::string winConfig = ShellQuote(WinPath(root_ / "WIN.CTL"));
  WriteFile(Files() + "/A.ZIP", "archive");
  Windows("ARC   ZIP rem\r\nARC   ZIP echo @NAME@\r\n");
  const struct {
    std::string Windows;
    int ExitCode;
    std::string Output;
    std::string Errors;
  } cases[] = {
      {"--version", 0, "pennonix 1.00\n", ""},
      {"--bogus", 1, "",
       "pennonix: unknown option '--bogus'\nUsage: pennonix [OPTION]... [CONFIG]\n"
       "  or:  pennonix --stamp [OPTION]... [--config FILE] PATH...\nTry "
       "'pennonix --help' for more information.\n"},
      {"--check " + winConfig, 0, "", ""},
      {"--dry-run " + winConfig, 0, "", ""},
      {"--quiet " + winConfig, 0, "", ""},
  };
  for (const auto& c : cases) {
    const RunResult run = RunWindows(c.Windows, Files());
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Windows << run.Output << run.Errors;
    if (!c.Output.empty()) {
      EXPECT_EQ(run.Output, c.Output) << c.Windows;
    }
    EXPECT_EQ(run.Errors, c.Errors) << c.Windows;
    EXPECT_EQ(run.Output.find("ViELEN DANK"), std::string::npos) << c.Windows << run.Output;
  }
  EXPECT_EQ(RunWindows("--quiet " + winConfig, Files()).Output, "");
  const RunResult check = RunWindows("--check " + winConfig, Files());
  EXPECT_NE(check.Output.find("  2. \"ZIP\" echo @NAME@\n"), std::string::npos) << check.Output;
  EXPECT_NE(check.Output.find("A run would work as written.\n"), std::string::npos);
  const RunResult dry = RunWindows("--dry-run " + winConfig, Files());
  EXPECT_NE(dry.Output.find("\\A.ZIP: echo \""), std::string::npos) << dry.Output;
  EXPECT_NE(dry.Output.find("2 commands would run; nothing was started or written.\n"),
            std::string::npos)
      << dry.Output;
}

// A quiet run that had problems prints them after its screen, also the
// names that the Windows build leaves out.
TEST_F(WineTest, QuietRunPrintsItsProblemsAfterTheScreen) {
  WriteFile(Files() + "/A.ZIP", "archive");
  WriteFile(Files() + "/back\\slash.ZIP", "archive");
  const std::string winConfig = ShellQuote(WinPath(root_ / "WIN.CTL"));
  WriteFile(root_ / "WIN.CTL", ForWindows(WithBanner("ARC   ZIP exit 5\r\n")));
  const RunResult run = RunWindows("--quiet " + winConfig, Files());
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  ASSERT_EQ(run.Screen.size(), 27u) << run.Output;
  EXPECT_NE(run.Screen[17].find("ViELEN DANK"), std::string::npos) << run.Output;
  std::vector<std::string> problems(run.Screen.begin() + 25, run.Screen.end());
  std::sort(problems.begin(), problems.end());
  for (std::string& line : problems) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
  }
  EXPECT_EQ(problems, (std::vector<std::string>{
                          "PACKER ERROR (#5): exit 5",
                          "UNGUELTiGER DATEiNAME! [" + WinFiles() + "\\back\\slash.ZIP]"}))
      << run.Output;
}

// Without an argument the configuration is PENNONIX.CTL beside the program.
TEST_F(WineTest, ConfigurationBesideTheProgram) {
  fs::create_directories(root_ / "bbs");
  fs::copy_file(kWindowsProgram, root_ / "bbs/PENNONIX.EXE");
  auto run = [&] {
    RunResult result;
    result.ExitCode = RunShell("cd " + ShellQuote(Files()) + " && " + ShellQuote(kWine) + " " +
                                   ShellQuote(root_ / "bbs/PENNONIX.EXE"),
                               &result.Output, &result.Errors);
    return Split(result);
  };
  const RunResult missing = run();
  EXPECT_EQ(missing.ExitCode, 1) << missing.Errors;
  ASSERT_EQ(missing.Screen.size(), 25u) << missing.Output;
  EXPECT_EQ(missing.Screen[1], kNoConfig);
  WriteFile(root_ / "bbs/PENNONIX.CTL",
            ForWindows("BANNERFILE $D/NOBANNER.TXT\r\nARC   ZIP x\r\n"));
  const RunResult beside = run();
  EXPECT_EQ(beside.ExitCode, 1) << beside.Errors;
  ASSERT_EQ(beside.Screen.size(), 25u) << beside.Output;
  EXPECT_EQ(beside.Screen[1], Centred(kNoBanner));
}

// ---- The pass ----------------------------------------------------------------

// The screen without what differs between two runs by right: the directory
// and the digits of the elapsed time.
std::vector<std::string> Comparable(std::vector<std::string> screen) {
  if (screen.size() == 25u) {
    screen[12] = std::regex_replace(screen[12], std::regex(R"(DiRECTORY: \S+ +)"), "DiRECTORY: ");
    screen[11] = std::regex_replace(screen[11], std::regex(R"(\d\d:\d\d:\d\d)"), "hh:mm:ss");
  }
  return screen;
}

TEST_F(WineTest, PassPaintsTheSameScreenAsTheLinuxBuild) {
  WriteFile(Files() + "/GAME.ZIP", "zip\r\n");
  const RunResult windows = Windows("ARC   ZIP type @BANNER@>>@NAME@\r\nARC   ARJ x\r\n");
  EXPECT_EQ(windows.ExitCode, 0) << windows.Errors;
  EXPECT_EQ(ReadFile(Files() + "/GAME.ZIP"), "zip\r\nbanner\r\n");
  const RunResult linux = Linux("ARC   ZIP cat @BANNER@ >>@NAME@\r\nARC   ARJ x\r\n");
  EXPECT_EQ(linux.ExitCode, 0);
  EXPECT_EQ(ReadFile(Files() + "/GAME.ZIP"), "zip\r\nbanner\r\nbanner\r\n");
  ASSERT_EQ(windows.Screen.size(), 25u) << windows.Output;
  EXPECT_NE(windows.Screen[12].find("DiRECTORY: " + WinFiles() + "\\ "), std::string::npos)
      << windows.Screen[12];
  EXPECT_EQ(Comparable(windows.Screen), Comparable(linux.Screen));
}

TEST_F(WineTest, CmdExeRunsEveryPackerWithQuotedNames) {
  for (const std::string name :
       {"A.ZIP", "A & B (1) ^!.ZIP", "100%.ZIP", "lower.zip", "NOTE.TXT"}) {
    WriteFile(Files() + "/" + name, "x");
  }
  const RunResult run = Windows(
      "ARC   ZIP type @BANNER@>>@NAME@\r\nARC   TXT exit 3\r\n"
      "LOGFILE $D/RUN.LOG\r\nLOGLEVEL 1 new\r\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(ReadFile(Files() + "/A.ZIP"), "xbanner\r\n");
  EXPECT_EQ(ReadFile(Files() + "/A & B (1) ^!.ZIP"), "xbanner\r\n");
  // cmd.exe expands % inside quotes: that name is refused, not run.
  EXPECT_EQ(ReadFile(Files() + "/100%.ZIP"), "x");
  EXPECT_EQ(ReadFile(Files() + "/lower.zip"), "x");  // extensions keep their case
  const std::string banner = "\"" + WinPath(root_ / "BANNER.TXT") + "\"";
  const std::string log = Log();
  EXPECT_NE(
      log.find("DOS ERROR (#123): type " + Upcase(banner) + ">>" + WinFiles() + "\\100%.ZIP\r\n"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("PACKER ERROR (#3): exit 3\r\n"), std::string::npos) << log;
  ASSERT_EQ(run.Screen.size(), 25u);
  EXPECT_NE(run.Screen[12].find("ZIP [    2]"), std::string::npos) << run.Screen[12];
}

// A name as the log shows it: in code page 437, control bytes as "?".
std::string LoggedName(const std::string& utf8) {
  std::string name = DosShownName(utf8);
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return name;
}

// Whether a line of the log starts with `start` and holds `part`.
bool LogHasLine(const std::string& log, const std::string& start, const std::string& part) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(start, 0) == 0 && line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Names that uploaders choose, under a bare, a single-quoted and a
// double-quoted macro: cmd.exe runs nothing of a name, and a name that
// cannot stand where its macro does is not handed on. "PWN.BAT", which the
// names try to run, leaves a trap file; cmd.exe finds it on the PATH.
// cmd.exe has no single quotes: there the value stands between words, which
// "echo" shows.
TEST_F(WineTest, HostileNamesInEveryPlace) {
  const std::string trap = Trap();
  const std::string trapPath = TrapOnThePath();
  const std::vector<HostileName> names = HostileNames();
  const struct {
    const char* Template;
    bool Types;  // stamps with type; otherwise notes the name with echo
  } templates[] = {
      {"type @BANNER@>>@NAME@", true},
      {"type \"@BANNER@\">>\"@NAME@\"", true},
      {"echo '@NAME@'>>\"$D/SEEN.TXT\"", false},
  };
  for (const auto& place : templates) {
    SCOPED_TRACE(place.Template);
    for (const HostileName& name : names) WriteFile(Files() + "/" + name.Name, "x");
    fs::remove(root_ / "SEEN.TXT");
    const RunResult run = Windows(
        std::string("ARC   ZIP ") + place.Template + "\r\nLOGFILE $D/RUN.LOG\r\nLOGLEVEL 1 new\r\n",
        trapPath);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    const std::string log = Log();
    const std::string seen = ReadFile(root_ / "SEEN.TXT");
    int handedOn = 0;
    for (const HostileName& name : names) {
      SCOPED_TRACE(testing::PrintToString(name.Name));
      const std::string path = WinFiles() + "\\" + name.Name;
      const std::string content = ReadFile(Files() + "/" + name.Name);
      switch (name.Windows) {
        case WindowsOutcome::Stamped:
          ++handedOn;
          if (!place.Types) {
            // echo writes in the console's code page: only ASCII names compare.
            const bool ascii = std::all_of(name.Name.begin(), name.Name.end(),
                                           [](char c) { return c > 0 && c < 0x7F; });
            if (ascii) {
              EXPECT_NE(seen.find("'\"" + path + "\"'\r\n"), std::string::npos) << seen;
            }
          } else {
            EXPECT_EQ(content, "xbanner\r\n") << log;
          }
          break;
        case WindowsOutcome::Refused:
          EXPECT_EQ(content, "x");
          EXPECT_TRUE(LogHasLine(log, "DOS ERROR (#123): ", LoggedName(path))) << log;
          break;
        case WindowsOutcome::LeftOut:
          EXPECT_EQ(content, "x");
          EXPECT_TRUE(LogHasLine(log, "UNGUELTiGER DATEiNAME! [", LoggedName(path) + "]")) << log;
          break;
      }
    }
    if (!place.Types) {
      EXPECT_EQ(std::count(seen.begin(), seen.end(), '\n'), handedOn) << seen << log;
    }
    EXPECT_FALSE(fs::exists(trap)) << ReadFile(trap);
  }
}

TEST_F(WineTest, WithoutComspecNoCommandStarts) {
  WriteFile(Files() + "/A.ZIP", "x");
  WriteFile(root_ / "WIN.CTL", ForWindows(WithBanner("ARC   ZIP type @BANNER@>>@NAME@\r\n"
                                                     "LOGFILE $D/RUN.LOG\r\nLOGLEVEL 1 new\r\n")));
  WriteFile(root_ / "RUN.BAT", "@set COMSPEC=\r\n@" + WinPath(kWindowsProgram) + " " +
                                   WinPath(root_ / "WIN.CTL") + "\r\n");
  const RunResult run = RunBatch(root_ / "RUN.BAT", Files());
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(ReadFile(Files() + "/A.ZIP"), "x");
  EXPECT_EQ(Log().substr(0, 15), "DOS ERROR (#2):") << Log();
}

// ---- Where commands are found ------------------------------------------------

// A Windows program that notes that it ran: its own path and its command
// line go to the end of the file that PNX_RAN names. Built with mingw-w64,
// which every Windows build has; empty when it cannot be built.
std::string BuildRecorder(const std::string& dir) {
  const std::string source = dir + "/recorder.c";
  const std::string program = dir + "/recorder.exe";
  WriteFile(source,
            "#include <windows.h>\n#include <stdio.h>\n"
            "int main(void) {\n"
            "  char record[4096], self[MAX_PATH];\n"
            "  DWORD n = GetEnvironmentVariableA(\"PNX_RAN\", record, sizeof record);\n"
            "  if (n == 0 || n >= sizeof record) return 3;\n"
            "  GetModuleFileNameA(NULL, self, MAX_PATH);\n"
            "  FILE* f = fopen(record, \"a\");\n"
            "  if (f == NULL) return 4;\n"
            "  fprintf(f, \"%s|%s\\n\", self, GetCommandLineA());\n"
            "  fclose(f);\n"
            "  return 0;\n"
            "}\n");
  if (RunShell("x86_64-w64-mingw32-gcc -O -o " + ShellQuote(program) + " " + ShellQuote(source)) !=
      0) {
    return "";
  }
  return program;
}

// An uploader's ZIP.BAT, ZIP.CMD, ZIP.EXE and CMD.EXE in the download area
// and in the current directory, the sysop's zip (a program that notes each
// start) on an absolute PATH entry: cmd.exe runs the sysop's zip for every
// archive, and none of the planted programs, with the area as the current
// directory and with a file-area list run from another directory. A relative
// COMSPEC, which would start the planted CMD.EXE, is no interpreter at all.
TEST_F(WineTest, PlantedProgramsNeverStandInForThePacker) {
  const std::string recorder = BuildRecorder(root_.Path().string());
  if (recorder.empty()) GTEST_SKIP() << "mingw-w64 cannot build the recording program";
  const std::string ran = root_ / "RAN.TXT";
  fs::create_directories(root_ / "sysbin");
  fs::copy_file(recorder, root_ / "sysbin/ZIP.EXE");
  const std::string cwd = root_ / "cwd";
  fs::create_directories(cwd);
  for (const std::string& dir : {Files(), cwd}) {
    for (const char* batch : {"ZIP.BAT", "ZIP.CMD"}) {
      WriteFile(dir + "/" + batch,
                std::string("@echo ") + batch + ">>\"" + WinPath(ran) + "\"\r\n");
    }
    for (const char* program : {"ZIP.EXE", "CMD.EXE"}) fs::copy_file(recorder, dir + "/" + program);
  }
  const std::string env =
      "PNX_RAN=" + ShellQuote(WinPath(ran)) + " WINEPATH=" + ShellQuote(WinPath(root_ / "sysbin"));
  const std::string zip = "ARC   ZIP zip -z @NAME@ < @BANNER@\r\n";
  WriteFile(root_ / "AREAS.CTL", ForWindows("DOWNLOAD $D/files\r\n"));
  const struct {
    const char* Name;
    std::string Config;
    std::string From;
  } cases[] = {
      {"the area is the current directory", zip, Files()},
      {"a file-area list", zip + "FILEAREACTL $D/AREAS.CTL\r\n", cwd},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(ran);
    for (const char* name : {"A.ZIP", "B.ZIP"}) WriteFile(Files() + "/" + name, "x");
    WriteFile(root_ / "WIN.CTL", ForWindows(WithBanner(c.Config)));
    const RunResult run = RunWindows(ShellQuote(WinPath(root_ / "WIN.CTL")), c.From, env);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    std::istringstream lines(ReadFile(ran));
    int starts = 0;
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(Upcase(line.substr(0, line.find('|'))), Upcase(WinPath(root_ / "sysbin/ZIP.EXE")))
          << line;
      ++starts;
    }
    EXPECT_EQ(starts, 2) << ReadFile(ran);
  }

  fs::remove(ran);
  WriteFile(root_ / "WIN.CTL",
            ForWindows(WithBanner(zip + "LOGFILE $D/RUN.LOG\r\nLOGLEVEL 1 new\r\n")));
  for (const char* comspec : {"cmd.exe", "CMD", ".\\cmd.exe"}) {
    SCOPED_TRACE(comspec);
    WriteFile(root_ / "RUN.BAT", std::string("@set COMSPEC=") + comspec + "\r\n@" +
                                     WinPath(kWindowsProgram) + " " + WinPath(root_ / "WIN.CTL") +
                                     "\r\n");
    const RunResult run = RunBatch(root_ / "RUN.BAT", Files(), env);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_EQ(Log().substr(0, 15), "DOS ERROR (#2):") << Log();
  }
  EXPECT_FALSE(fs::exists(ran)) << ReadFile(ran);
}

// Templates that hand the name to a second cmd.exe (cmd /c, %COMSPEC%, call,
// start, for /f, a pipe into cmd) or into set /a's arithmetic, against the
// names that uploaders choose: each is refused for every name it would hand
// on, and the near ones run as usual. "PWN.BAT" on the PATH, which the names
// try to run, never runs. --check names such a line.
TEST_F(WineTest, SecondInterpretersRunNothing) {
  const std::string trapPath = TrapOnThePath();
  const std::vector<HostileName> names = HostileNames();
  const struct {
    const char* Template;
    bool Refused;
  } templates[] = {
      {"cmd /c type @BANNER@>>@NAME@", true},
      {"%COMSPEC% /s /c \"type @BANNER@>>@NAME@\"", true},
      {"C:\\windows\\system32\\CMD.EXE /k type @BANNER@>>@NAME@", true},
      {"call type @BANNER@>>@NAME@", true},
      {"start /b /wait type @BANNER@>>@NAME@", true},
      {"for /f %a in ('echo @NAME@') do type @BANNER@>>%a", true},
      {"echo @NAME@ | cmd", true},
      {"set /a n=@NAME@ >NUL", true},
      {"type @BANNER@>>@NAME@ & cmd /c ver >NUL", false},
  };
  for (const auto& place : templates) {
    SCOPED_TRACE(place.Template);
    for (const HostileName& name : names) WriteFile(Files() + "/" + name.Name, "x");
    const std::string config =
        std::string("ARC   ZIP ") + place.Template + "\r\nLOGFILE $D/RUN.LOG\r\nLOGLEVEL 1 new\r\n";
    const RunResult run = Windows(config, trapPath);
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    const std::string log = Log();
    for (const HostileName& name : names) {
      SCOPED_TRACE(testing::PrintToString(name.Name));
      const std::string path = WinFiles() + "\\" + name.Name;
      const std::string content = ReadFile(Files() + "/" + name.Name);
      const bool handedOn =
          name.Windows == WindowsOutcome::Stamped || name.Windows == WindowsOutcome::Refused;
      if (handedOn && (place.Refused || name.Windows == WindowsOutcome::Refused)) {
        EXPECT_EQ(content, "x");
        // The log has names in code page 437: only ASCII names compare.
        const bool ascii = std::all_of(name.Name.begin(), name.Name.end(),
                                       [](char c) { return c > 0 && c < 0x7F; });
        if (ascii) {
          EXPECT_TRUE(LogHasLine(log, "DOS ERROR (#123): ", LoggedName(path))) << log;
        }
      } else if (name.Windows == WindowsOutcome::Stamped) {
        EXPECT_EQ(content, "xbanner\r\n");
      } else {
        EXPECT_EQ(content, "x");
      }
    }
    const RunResult check =
        RunWindows("--check " + ShellQuote(WinPath(root_ / "WIN.CTL")), Files(), trapPath);
    EXPECT_EQ(check.ExitCode, place.Refused ? 1 : 0) << check.Output;
    EXPECT_EQ(check.Output.find("a run hands no archive to this packer") != std::string::npos,
              place.Refused)
        << check.Output;
    EXPECT_FALSE(fs::exists(Trap())) << ReadFile(Trap());
  }
}

// ---- Fast mode and the log ---------------------------------------------------------

TEST_F(WineTest, OneIndexServesBothBuilds) {
  const std::string fast = "FASTER\r\n";
  WriteFile(Files() + "/A.ZIP", "a");
  ASSERT_EQ(Windows(fast + "ARC   ZIP type @BANNER@>>@NAME@\r\n").ExitCode, 0);
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord("A.ZIP"));
  EXPECT_FALSE(fs::exists(Files() + "/FILES.$$$"));

  WriteFile(Files() + "/B.ZIP", "b");
  ASSERT_EQ(Linux(fast + "ARC   ZIP echo @NAME@ >>" + root_ / "seen").ExitCode, 0);
  EXPECT_EQ(ReadFile(root_ / "seen"), Files() + "/B.ZIP\n");
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord("A.ZIP") + IndexRecord("B.ZIP"));

  fs::remove(Files() + "/A.ZIP");
  WriteFile(Files() + "/C.ZIP", "c");
  ASSERT_EQ(Windows(fast + "ARC   ZIP type @BANNER@>>@NAME@\r\n").ExitCode, 0);
  EXPECT_EQ(ReadFile(Files() + "/B.ZIP"), "b");  // done by the Linux build already
  EXPECT_EQ(ReadFile(Files() + "/C.ZIP"), "cbanner\r\n");
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord("B.ZIP") + IndexRecord("C.ZIP"));
}

// Two Windows runs at once on the same areas: each area is locked by the run
// that works on it (a named mutex), so no archive gets the banner twice and
// every archive is in its index once. The log, appended to by both, keeps
// both runs' lines whole.
TEST_F(WineTest, TwoRunsAtOnceStampEachArchiveOnce) {
  constexpr int kAreas = 3;
  constexpr int kArchives = 20;
  std::string areas;
  for (int area = 1; area <= kAreas; ++area) {
    const std::string dir = Files() + "/area" + std::to_string(area);
    fs::create_directories(dir);
    for (int i = 0; i < kArchives; ++i) WriteFile(dir + "/A" + std::to_string(10 + i) + ".ZIP", "");
    areas += "DOWNLOAD $D/files/area" + std::to_string(area) + "\r\n";
  }
  WriteFile(root_ / "AREAS.CTL", ForWindows(areas));
  WriteFile(
      root_ / "WIN.CTL",
      ForWindows(WithBanner("ARC   ZIP type @BANNER@>>@NAME@\r\nFASTER\r\n"
                            "FILEAREACTL $D/AREAS.CTL\r\nLOGFILE $D/RUN.LOG\r\nLOGLEVEL 2\r\n")));
  const std::string run = ShellQuote(kWine) + " " + ShellQuote(kWindowsProgram) + " " +
                          ShellQuote(WinPath(root_ / "WIN.CTL"));
  ASSERT_EQ(RunShell("cd " + ShellQuote(Files()) + " || exit 1; (" + run +
                     " >/dev/null; echo $? >" + ShellQuote(root_ / "st.1") + ") & (" + run +
                     " >/dev/null; echo $? >" + ShellQuote(root_ / "st.2") + ") & wait"),
            0);
  EXPECT_EQ(ReadFile(root_ / "st.1"), "0\n");
  EXPECT_EQ(ReadFile(root_ / "st.2"), "0\n");
  int changed = 0;
  for (int area = 1; area <= kAreas; ++area) {
    const std::string dir = Files() + "/area" + std::to_string(area);
    for (int i = 0; i < kArchives; ++i) {
      const std::string name = "A" + std::to_string(10 + i) + ".ZIP";
      EXPECT_EQ(ReadFile(dir + "/" + name), "banner\r\n") << dir << " " << name;
      EXPECT_NE(ReadFile(dir + "/FILES.PNX").find(IndexRecord(name)), std::string::npos);
    }
    EXPECT_EQ(ReadFile(dir + "/FILES.PNX").size(), 13u * kArchives);
  }
  std::istringstream log(Log());
  for (std::string line; std::getline(log, line);) {
    changed += line.rfind("  CHANGED AND iNDEXED ", 0) == 0;
  }
  EXPECT_EQ(changed, kAreas * kArchives) << Log();
}

// Long names are remembered in FILES.PNL by both builds, as UTF-8; the
// Windows build finds them in any letter case, as its file system does.
TEST_F(WineTest, LongNamesAreStampedOnceByBothBuilds) {
  const std::string fast = "FASTER\r\n";
  const std::string name = "Some Game v1.2 (1998) \xC3\x84.ZIP";  // UTF-8, as both builds keep it
  const std::string onDisk = name;
  WriteFile(Files() + "/" + onDisk, "a");
  ASSERT_EQ(Windows(fast + "ARC   ZIP type @BANNER@>>@NAME@\r\n").ExitCode, 0);
  EXPECT_EQ(ReadFile(Files() + "/" + onDisk), "abanner\r\n");
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), "");
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNL"), static_cast<char>(name.size()) + name);

  ASSERT_EQ(Windows(fast + "ARC   ZIP type @BANNER@>>@NAME@\r\n").ExitCode, 0);
  fs::rename(Files() + "/" + onDisk, Files() + "/SOME GAME V1.2 (1998) \xC3\x84.ZIP");
  ASSERT_EQ(Windows(fast + "ARC   ZIP type @BANNER@>>@NAME@\r\n").ExitCode, 0);
  EXPECT_EQ(ReadFile(Files() + "/SOME GAME V1.2 (1998) \xC3\x84.ZIP"), "abanner\r\n");
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNL"), static_cast<char>(name.size()) + name);
}

TEST_F(WineTest, LevelTwoLogInCodePage437WithCrLf) {
  fs::create_directories(Files() + "/games");
  WriteFile(Files() + "/games/BLOCKS.ZIP", "a");
  WriteFile(root_ / "AREAS.CTL",
            ForWindows("DOWNLOAD $D/files/games\r\nDOWNLOAD $D/files/none\r\n"));
  ASSERT_EQ(Windows("FASTER\r\nFILEAREACTL $D/AREAS.CTL\r\nLOGFILE $D/RUN.LOG\r\nLOGLEVEL 2 new\r\n"
                    "ARC   ZIP type @BANNER@>>@NAME@\r\n")
                .ExitCode,
            0);
  const std::string games = Upcase(WinFiles() + "\\GAMES\\");
  const std::string none = Upcase(WinFiles() + "\\NONE\\");
  const std::string expected =
      RegexEscaped(kLogBarOpen) + kLogDateTime + " - Pennonix v1\\.00" +
      RegexEscaped(kLogBarClose) + "\r\n" +
      RegexEscaped(LogAreaStart(games) + LogIndexed("BLOCKS.ZIP") + kLogAreaEnd) +
      RegexEscaped("! " + kInvalidDirectory + " [" + none + "]\r\n") + RegexEscaped(kLogBarOpen) +
      kLogDateTime + " - on for 00:00:\\d\\d" + RegexEscaped(kLogBarClose) + "\r\n\r\n";
  EXPECT_TRUE(std::regex_match(Log(), std::regex(expected))) << Log();
  EXPECT_EQ(ReadFile(Files() + "/games/FILES.PNX"), IndexRecord("BLOCKS.ZIP"));
}

TEST_F(WineTest, AppendingCutsAtACtrlZInTheTail) {
  WriteFile(root_ / "RUN.LOG", "old line\r\n\x1Agarbage");
  WriteFile(Files() + "/A.ZIP", "a");
  ASSERT_EQ(Windows("LOGFILE $D/RUN.LOG\r\nLOGLEVEL 1\r\nARC   ZIP exit 1\r\n").ExitCode, 0);
  EXPECT_EQ(Log(), "old line\r\nPACKER ERROR (#1): exit 1\r\n");
}

// ---- ZIP comments in place ------------------------------------------------------

// The archives' member.
void WritePayload(const TempDir& root) {
  WriteFile(root / "payload.txt", std::string(3000, 'p') + "\n");
}

// The times as "mtime atime", in seconds.
std::string Times(const std::string& path) {
  std::string times;
  RunShell("stat -c '%Y %X' " + ShellQuote(path), &times);
  return times;
}

TEST_F(WineTest, ZipCommentStampsRealArchivesAndKeepsTheirDates) {
  WritePayload(root_);
  const std::string good[] = {Zip("DEFLATED.ZIP", "-9"),
                              Zip("STORED.ZIP", "-0", std::string(400, 'o') + "\n"),
                              Zip("ZIP64.ZIP", "-fz", "old\n")};
  const std::string cut = Zip("CUT.ZIP", "", "comment\n");
  fs::resize_file(cut, fs::file_size(cut) - 2);
  const std::string damaged = ReadFile(cut);
  for (const std::string& path : good) {
    RunShell("touch -m -d @981173106 " + ShellQuote(path) + " && touch -a -d @1012608000 " +
             ShellQuote(path));
  }
  // The banner has lone LFs: the comment gets CR LF.
  WriteFile(root_ / "BANNER.TXT", "Downloaded from THE WINE BOARD\nline two\n");
  const std::string comment = "Downloaded from THE WINE BOARD\r\nline two\r\n";

  const RunResult run =
      Windows("ARC   ZIP =ZipComment\r\nKEEPDATE\r\nLOGFILE $D/RUN.LOG\r\nLOGLEVEL 2 new\r\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  // Before the readers, whose reads may change the access times.
  for (const std::string& path : good) EXPECT_EQ(Times(path), "981173106 1012608000\n") << path;
  for (const std::string& path : good) {
    const ZipReaders read = ReadZip(path);
    EXPECT_EQ(read.UnzipTest, 0) << path;
    EXPECT_EQ(read.SevenZip, 0) << path;
    EXPECT_EQ(read.Python, "True " + HexBytes(comment) + "\n") << path;
  }
  EXPECT_EQ(ReadFile(cut), damaged);
  const std::string log = Log();
  EXPECT_NE(log.find("  CHANGED BANNER AT DEFLATED.ZIP\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ZIP ERROR (#3): =ZIPCOMMENT " + WinFiles() + "\\CUT.ZIP\r\n"),
            std::string::npos)
      << log;
  ASSERT_EQ(run.Screen.size(), 25u);
  EXPECT_NE(run.Screen[12].find("ZIP [    3]"), std::string::npos) << run.Screen[12];

  // The Linux build finds the same comments and writes nothing.
  const std::string before = ReadFile(good[0]);
  const RunResult linux = Linux("ARC   ZIP =ZIPCOMMENT\r\n");
  EXPECT_EQ(linux.ExitCode, 0);
  EXPECT_EQ(ReadFile(good[0]), before);
  EXPECT_EQ(Times(good[0]).substr(0, 10), "981173106 ");  // the read may change the access time
}

// Without a BANNERFILE line the banner is NUL, and the comments become empty;
// a banner that cannot be a comment stops the run as on Linux.
TEST_F(WineTest, ZipCommentFromTheNullDeviceAndTheBannerStop) {
  WritePayload(root_);
  const std::string path = Zip("A.ZIP", "", "an old comment\n");
  WriteFile(root_ / "NOBANNER.CTL", ForWindows("ARC   ZIP =ZIPCOMMENT\r\n"));
  const RunResult run = RunWindows(ShellQuote(WinPath(root_ / "NOBANNER.CTL")), Files());
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(ReadZip(path).Python, "True \n");

  WriteFile(root_ / "BANNER.TXT", "PK\x05\x06");
  const std::string before = ReadFile(path);
  const RunResult stop = Windows("ARC   ZIP =ZIPCOMMENT\r\n");
  EXPECT_EQ(stop.ExitCode, 1);
  ASSERT_EQ(stop.Screen.size(), 25u) << stop.Output;
  EXPECT_EQ(stop.Screen[1], Centred("DER BANNER ENTHAELT DiE ZiP-ENDEKENNUNG (PK 05h 06h)."));
  EXPECT_EQ(ReadFile(path), before);
}

// ---- The runtime-error screen ----------------------------------------------------------

// A log on a device that takes nothing (wine's Z: is the Linux root).
TEST_F(WineTest, AFullLogEndsWithTheErrorScreen) {
  WriteFile(Files() + "/A.ZIP", "a");
  const RunResult run = Windows(
      "FASTER\r\nARC   ZIP type @BANNER@>>@NAME@\r\nLOGFILE Z:\\dev\\full\r\nLOGLEVEL 2 new\r\n");
  EXPECT_EQ(run.ExitCode, 101);
  ASSERT_EQ(run.Screen.size(), 25u) << run.Output;
  for (int row : {1, 2, 3, 7, 14, 16, 25}) EXPECT_EQ(run.Screen[row - 1], "") << "row " << row;
  EXPECT_EQ(run.Screen[3], kErrorTitle);
  EXPECT_TRUE(std::regex_match(
      run.Screen[14],
      std::regex(std::string(23, ' ') + "RUNTIME ERROR 101 AT [0-9A-F]{4}:[0-9A-F]{4}!!!")))
      << run.Screen[14];
  EXPECT_EQ(ReadFile(Files() + "/A.ZIP"), "a");
}

// ---- In a console: wine in a tmux pane ---------------------------------------

// The program in an 80 x 25 tmux pane, where wine gives it a console of that
// size; the pane is read as text.
class WineConsoleTest : public WineTest {
 protected:
  void SetUp() override {
    WineTest::SetUp();
    if (IsSkipped()) return;
    if (RunShell("command -v tmux") != 0) GTEST_SKIP() << "tmux is not installed";
  }

  // Runs the Windows build in the pane; its exit code goes to the file
  // "status" when it ends, and the pane keeps what it showed. Ctrl-C is for
  // the program, not for the script around it.
  void Start(const std::string& config) {
    WriteFile(root_ / "WIN.CTL", ForWindows(WithBanner(config)));
    const std::string script = "trap : INT\ncd " + ShellQuote(Files()) + " || exit\n" +
                               ShellQuote(kWine) + " " + ShellQuote(kWindowsProgram) + " " +
                               ShellQuote(WinPath(root_ / "WIN.CTL")) + "\n" + "echo $? >" +
                               ShellQuote(root_ / "status.new") + "\n" + "mv " +
                               ShellQuote(root_ / "status.new") + " " +
                               ShellQuote(root_ / "status") + "\nexec sleep 120\n";
    WriteFile(root_ / "run.sh", script);
    ASSERT_TRUE(pane_.Start(root_ / "run.sh"));
  }

  std::vector<std::string> Pane() const {
    const TerminalScreen screen = pane_.Capture();
    std::vector<std::string> rows;
    for (int row = 1; row <= 25; ++row) rows.push_back(screen.Row(row));
    return rows;
  }
  bool PaneShows(const std::string& text) const { return pane_.Capture().Contains(text); }

  // The exit code once the program has ended; -1 when it did not end in time.
  int WaitForExit() {
    if (!WaitUntil([&] { return fs::exists(root_ / "status"); }, std::chrono::seconds(60)))
      return -1;
    return std::atoi(ReadFile(root_ / "status").c_str());
  }

  // The ZIP counter on the screen; -1 when there is none.
  static int Stamped(const std::vector<std::string>& pane) {
    std::smatch count;
    if (pane.size() != 25u ||
        !std::regex_search(pane[12], count, std::regex(R"(ZIP \[ *(\d+)\])"))) {
      return -1;
    }
    return std::stoi(count[1]);
  }

  TmuxPane pane_;
};

TEST_F(WineConsoleTest, MainScreenInTheConsoleEscEndsThePassAndTheScreenStays) {
  constexpr int kArchives = 1000;
  for (int i = 0; i < kArchives; ++i) WriteFile(Files() + "/F" + std::to_string(i) + ".ZIP", "");
  Start("ARC   ZIP type @BANNER@>>@NAME@\r\nLOGFILE $D/RUN.LOG\r\nLOGLEVEL 2 new\r\n");
  ASSERT_TRUE(WaitUntil([&] { return PaneShows("CHANGiNG BANNER..."); }, std::chrono::seconds(60)))
      << testing::PrintToString(Pane());
  const std::vector<std::string> during = Pane();
  ASSERT_EQ(during.size(), 25u);
  EXPECT_NE(during[11].find("WORKiNG ON: ["), std::string::npos) << during[11];
  EXPECT_NE(during[12].find("DiRECTORY: " + WinFiles() + "\\"), std::string::npos) << during[12];
  EXPECT_NE(during[16].find("[ESC] TO EXIT"), std::string::npos) << during[16];

  // Extended keys and other keys are read whole and dropped: the pass goes on.
  // An extended key that lost its second code would stop the pass here.
  pane_.SendKeys("Up");
  const int before = Stamped(Pane());
  EXPECT_TRUE(WaitUntil([&] { return Stamped(Pane()) >= before + 20; }, std::chrono::seconds(30)))
      << before;
  EXPECT_FALSE(fs::exists(root_ / "status"));

  pane_.SendKeys("F1 x Escape");
  EXPECT_EQ(WaitForExit(), 0) << testing::PrintToString(Pane());
  const std::vector<std::string> after = Pane();
  ASSERT_EQ(after.size(), 25u);
  EXPECT_EQ(after[0], during[0]);  // the logo is still there
  EXPECT_NE(after[11].find("ON FOR 00:"), std::string::npos) << after[11];
  EXPECT_NE(after[17].find(kFarewell), std::string::npos);
  const std::string log = Log();
  EXPECT_NE(log.find(kLogEsc), std::string::npos) << log;
  int stamped = 0;
  for (int i = 0; i < kArchives; ++i) {
    stamped += ReadFile(Files() + "/F" + std::to_string(i) + ".ZIP") == "banner\r\n";
  }
  EXPECT_GT(stamped, 0);
  EXPECT_LT(stamped, kArchives);
}

TEST_F(WineConsoleTest, CtrlCEndsWith255AndNoErrorScreen) {
  // Ten directories that do not exist: twenty seconds of notices to break into.
  std::string areas;
  for (int i = 0; i < 10; ++i) areas += "DOWNLOAD $D/none" + std::to_string(i) + "\r\n";
  WriteFile(root_ / "AREAS.CTL", ForWindows(areas));
  Start(
      "ARC   ZIP type @BANNER@>>@NAME@\r\nFILEAREACTL $D/AREAS.CTL\r\nLOGFILE $D/RUN.LOG\r\n"
      "LOGLEVEL 2 new\r\n");
  ASSERT_TRUE(WaitUntil([&] { return PaneShows(kInvalidDirectory); }, std::chrono::seconds(60)))
      << testing::PrintToString(Pane());
  pane_.SendKeys("C-c");
  EXPECT_EQ(WaitForExit(), 255) << testing::PrintToString(Pane());
  EXPECT_TRUE(PaneShows("WORKiNG ON: ["));
  EXPECT_FALSE(PaneShows(kErrorTitle));
  EXPECT_FALSE(PaneShows(kFarewell));
  EXPECT_EQ(Log().find(" - on for "), std::string::npos) << Log();  // no footer
}

// Ctrl-C while a packer runs: the packer, in a process group of its own,
// does not take it and finishes; the status field says that the run ends;
// the archive done is indexed, and the run ends with 255. The key is pressed
// once the packer has begun (it notes that in "started"). Wine's console on
// a busy machine now and then drops a key that comes while a command runs:
// it is pressed again when the run has not taken it after a few seconds,
// well within the packer's eight.
TEST_F(WineConsoleTest, CtrlCDuringAPackerLetsItFinish) {
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) WriteFile(Files() + "/" + name, "");
  Start(
      "ARC   ZIP echo x>$D/started & ping -n 9 127.0.0.1 >NUL & type @BANNER@>>@NAME@\r\n"
      "FASTER\r\nLOGFILE $D/RUN.LOG\r\nLOGLEVEL 2 new\r\n");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(root_ / "started"); }, std::chrono::seconds(60)))
      << testing::PrintToString(Pane());
  pane_.SendKeys("C-c");
  if (!WaitUntil([&] { return PaneShows(kRunEnding); }, std::chrono::seconds(3))) {
    pane_.SendKeys("C-c");
  }
  EXPECT_TRUE(WaitUntil([&] { return PaneShows(kRunEnding); }, std::chrono::seconds(30)))
      << testing::PrintToString(Pane());
  EXPECT_EQ(WaitForExit(), 255) << testing::PrintToString(Pane());
  std::string done;
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"}) {
    if (ReadFile(Files() + "/" + name) == "banner\r\n") done += IndexRecord(name);
  }
  EXPECT_EQ(done.size(), 13u) << "one archive, stamped whole\n" << Log();
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), done);
  EXPECT_FALSE(PaneShows(kFarewell));
  EXPECT_EQ(Log().find(" - on for "), std::string::npos) << Log();
}

// ---- Names in every script, one index for both builds ----------------------------

// Archive names in Latin, Greek, Cyrillic, CJK and emoji, in every letter
// case and of every length: short ones that code page 437 holds, short ones
// it does not, 12 and 13 bytes of it, and the longest that Linux holds.
std::vector<std::string> InternationalNames() {
  std::string longest;
  while (longest.size() < 250) longest += "\xC3\xA9";  // é
  return {
      "PLAIN.ZIP",
      "mixed Case.zip",
      "\xC3\x84rger.ZIP",       // Ärger
      "\xC3\xA9t\xC3\xA9.zip",  // été
      "Gr\xC3\xBC\xC3\x9F"
      "e aus K\xC3\xB6ln.ZIP",  // Grüße aus Köln
      "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC"
      "12.ZIP",  // 12 code page bytes
      "\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC"
      "123.ZIP",                       // 13
      "\xCE\xA3\xCE\xA9.ZIP",          // ΣΩ, in the code page
      "\xCE\xB1\xCE\xB2\xCE\xB3.zip",  // αβγ, β γ are not
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC.ZIP",  // Ελληνικά
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.ZIP",                  // Привет
      "\xD0\xA4\xD0\x90\xD0\x99\xD0\x9B.zip",                                  // ФАЙЛ
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.ZIP",                              // 日本語
      "\xE4\xB8\xAD\xE6\x96\x87 long name \xE5\x8E\x8B\xE7\xBC\xA9.ZIP",       // 中文 ... 压缩
      "\xF0\x9F\x98\x80.ZIP",                                                  // an emoji
      "\xF0\x9F\x8E\xAE games \xF0\x9F\x8E\xB2.ZIP",
      longest + ".ZIP",
  };
}

// How often the log says that the archive was stamped.
int StampsLogged(const std::string& log, const std::string& name) {
  const std::string line = "  CHANGED AND iNDEXED " + DosShownName(name) + "\r";
  int count = 0;
  std::istringstream lines(log);
  for (std::string got; std::getline(lines, got);) count += got == line;
  return count;
}

// The Linux and the Windows build take turns in fast mode over one board of
// names in every script, both with =ZIPCOMMENT: each run finds what the
// other one indexed, so every archive is stamped once, also those that come
// between two runs. Entries in the form earlier versions wrote (the Linux
// build's UTF-8 bytes of a short name in FILES.PNX, the Windows build's code
// page 437 of a long one in FILES.PNL) count as well: those archives are
// never stamped.
TEST_F(WineTest, AlternatingRunsOverNamesInEveryScriptStampEachArchiveOnce) {
  WritePayload(root_);
  const std::vector<std::string> names = InternationalNames();
  for (const std::string& name : names) Zip(Files() + "/" + name);
  const std::string oldLinux = names[3];  // été.zip, 7 bytes of UTF-8
  const std::string oldWindows = names[4];
  WriteFile(Files() + "/FILES.PNX", IndexRecord(oldLinux));
  WriteFile(Files() + "/FILES.PNL", std::string(1, 18) +
                                        "Gr\x81\xE1"
                                        "e aus K\x94ln.ZIP");  // the Windows build's
  const std::vector<std::string> between = {
      "NEW0.ZIP",
      "n\xC3\xA9u1.zip",
      "\xCE\xBD\xCE\xAD\xCE\xBF"
      "2.ZIP",
      "\xD0\xBD\xD0\xBE\xD0\xB2\xD1\x8B\xD0\xB9"
      "3.ZIP",
      "\xE6\x96\xB0"
      "4.ZIP",
      "\xF0\x9F\x86\x95"
      "5.ZIP",
      "A NEW LONG NAME NUMBER 6.ZIP",
      "\xC3\x9C"
      "bung7.ZIP",
  };
  const std::string config =
      "FASTER\r\nARC   ZIP =ZIPCOMMENT\r\nARC   zip =ZIPCOMMENT\r\n"
      "LOGFILE $D/RUN.LOG\r\nLOGLEVEL 2\r\n";
  for (size_t run = 0; run < between.size(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run + 1));
    Zip(Files() + "/" + between[run]);
    const RunResult result = run % 2 == 0 ? Windows(config) : Linux(config);
    ASSERT_EQ(result.ExitCode, 0) << result.Errors;
  }
  const std::string log = Log();
  std::vector<std::string> all = names;
  all.insert(all.end(), between.begin(), between.end());
  std::set<std::string> shown;
  for (const std::string& name : all) {
    ASSERT_TRUE(shown.insert(DosShownName(name)).second) << name;  // the log tells them apart
  }
  for (const std::string& name : all) {
    SCOPED_TRACE(testing::PrintToString(name));
    const bool indexedBefore = name == oldLinux || name == oldWindows;
    EXPECT_EQ(StampsLogged(log, name), indexedBefore ? 0 : 1);
    const ZipReaders read = ReadZip(Files() + "/" + name);
    EXPECT_EQ(read.Python, "True " + HexBytes(indexedBefore ? "" : "banner\r\n") + "\n");
  }
  // The old entries are written in the one form now.
  EXPECT_NE(ReadFile(Files() + "/FILES.PNX").find("\x07\x82t\x82.zip"), std::string::npos);
  EXPECT_NE(ReadFile(Files() + "/FILES.PNL")
                .find(std::string(1, static_cast<char>(oldWindows.size())) + oldWindows),
            std::string::npos);
}

// A drive letter of wine's prefix for a directory, taken away again at the
// end: the first of m: to y: that is free.
class WineDrive {
 public:
  explicit WineDrive(const fs::path& target) {
    const char* own = std::getenv("PENNONIX_WINEPREFIX");
    const fs::path prefix =
        own != nullptr ? fs::path(own) : fs::path(kWindowsProgram).parent_path() / "wineprefix";
    for (char letter = 'm'; letter <= 'y'; ++letter) {
      std::error_code taken;
      const fs::path device = prefix / "dosdevices" / (std::string(1, letter) + ":");
      fs::create_directory_symlink(target, device, taken);
      if (taken) continue;
      device_ = device;
      letter_ = static_cast<char>(letter - 32);
      return;
    }
  }
  ~WineDrive() {
    std::error_code ignored;
    if (!device_.empty()) fs::remove(device_, ignored);
  }
  char Letter() const { return letter_; }

 private:
  fs::path device_;
  char letter_ = 0;
};

// Two Windows runs at once over the same areas, one through a symbolic link
// and one through a drive letter of their own: the lock is the directory's
// identity, so no archive is stamped twice however the runs meet. Many
// rounds, with new archives each time.
TEST_F(WineTest, TwoPathsToOneAreaTakeOneLock) {
  constexpr int kAreas = 3;
  constexpr int kArchives = 8;
  constexpr int kRounds = 6;
  fs::create_directory_symlink(Files(), root_ / "link");
  const WineDrive drive(Files());
  ASSERT_NE(drive.Letter(), 0) << "no free drive letter in wine's prefix";
  std::string viaLink;
  std::string viaDrive;
  for (int area = 1; area <= kAreas; ++area) {
    fs::create_directories(Files() + "/area" + std::to_string(area));
    viaLink += "DOWNLOAD $D/link/area" + std::to_string(area) + "\r\n";
    viaDrive +=
        "DOWNLOAD " + std::string(1, drive.Letter()) + ":\\area" + std::to_string(area) + "\r\n";
  }
  WriteFile(root_ / "LINK.CTL", ForWindows(viaLink));
  WriteFile(root_ / "DRIVE.CTL", viaDrive);
  const std::string common =
      "ARC   ZIP type @BANNER@>>@NAME@\r\nFASTER\r\nLOGFILE $D/RUN.LOG\r\nLOGLEVEL 2\r\n";
  WriteFile(root_ / "A.CTL", ForWindows(WithBanner(common + "FILEAREACTL $D/LINK.CTL\r\n")));
  WriteFile(root_ / "B.CTL", ForWindows(WithBanner(common + "FILEAREACTL $D/DRIVE.CTL\r\n")));
  const auto run = [&](const char* config) {
    return ShellQuote(kWine) + " " + ShellQuote(kWindowsProgram) + " " +
           ShellQuote(WinPath(root_ / config)) + " >/dev/null; echo $? >" +
           ShellQuote(root_ / (std::string(config) + ".status"));
  };
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (int area = 1; area <= kAreas; ++area) {
      for (int i = 0; i < kArchives; ++i) {
        WriteFile(Files() + "/area" + std::to_string(area) + "/R" + std::to_string(round) + "N" +
                      std::to_string(i) + ".ZIP",
                  "");
      }
    }
    ASSERT_EQ(RunShell("cd " + ShellQuote(Files()) + " || exit 1; (" + run("A.CTL") + ") & (" +
                       run("B.CTL") + ") & wait"),
              0);
    EXPECT_EQ(ReadFile(root_ / "A.CTL.status"), "0\n");
    EXPECT_EQ(ReadFile(root_ / "B.CTL.status"), "0\n");
    for (int area = 1; area <= kAreas; ++area) {
      const std::string dir = Files() + "/area" + std::to_string(area);
      for (int done = 1; done <= round; ++done) {
        for (int i = 0; i < kArchives; ++i) {
          const std::string name = "R" + std::to_string(done) + "N" + std::to_string(i) + ".ZIP";
          EXPECT_EQ(ReadFile(dir + "/" + name), "banner\r\n") << dir << " " << name;
        }
      }
      EXPECT_EQ(ReadFile(dir + "/FILES.PNX").size(), 13u * kArchives * round) << dir;
    }
  }
}

// Another program holds a byte-range lock on one of an area's index files
// (a helper of the Windows tests, in a wine process of its own): the area's
// index cannot be used, so it is reported and left alone, nothing is left
// behind in it, and the run goes on with the next area. Once the lock is
// gone, the next run stamps the archive.
TEST_F(WineTest, AnIndexLockedByAnotherProgramLeavesTheAreaAlone) {
  const std::string helper =
      (fs::path(kWindowsProgram).parent_path() / "pennonix_lockrange.exe").string();
  ASSERT_TRUE(fs::exists(helper)) << helper;
  for (const char* locked : {"FILES.PNX", "FILES.PNL", "FILES.$$$"}) {
    SCOPED_TRACE(locked);
    fs::remove_all(Files());
    const std::string busy = Files() + "/busy";
    const std::string free = Files() + "/free";
    fs::create_directories(busy);
    fs::create_directories(free);
    WriteFile(busy + "/A.ZIP", "a");
    WriteFile(busy + "/DONE.ZIP", "done");
    WriteFile(free + "/C.ZIP", "c");
    WriteFile(busy + "/FILES.PNX", IndexRecord("DONE.ZIP"));
    if (std::string(locked) == "FILES.PNL")
      WriteFile(busy + "/" + locked,
                "\x0F"
                "A LONG NAME.ZIP");
    if (std::string(locked) == "FILES.$$$") WriteFile(busy + "/" + locked, IndexRecord("X.ZIP"));
    const std::map<std::string, std::string> before = {{"FILES.PNX", ReadFile(busy + "/FILES.PNX")},
                                                       {locked, ReadFile(busy + "/" + locked)}};
    fs::remove(root_ / "ready");
    fs::remove(root_ / "release");
    FILE* holder = popen(
        (ShellQuote(kWine) + " " + ShellQuote(helper) + " " +
         ShellQuote(WinPath(busy + "/" + locked)) + " " + ShellQuote(WinPath(root_ / "ready")) +
         " " + ShellQuote(WinPath(root_ / "release")) + " </dev/null")
            .c_str(),
        "r");
    ASSERT_NE(holder, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(root_ / "ready") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const bool held = fs::exists(root_ / "ready");
    RunResult run;
    if (held) {
      WriteFile(root_ / "AREAS.CTL",
                ForWindows("DOWNLOAD $D/files/busy\r\nDOWNLOAD $D/files/free\r\n"));
      run = Windows(
          "ARC   ZIP type @BANNER@>>@NAME@\r\nFASTER\r\nFILEAREACTL $D/AREAS.CTL\r\n"
          "LOGFILE $D/RUN.LOG\r\nLOGLEVEL 1 new\r\n");
    }
    WriteFile(root_ / "release", "");
    EXPECT_EQ(pclose(holder), 0);
    ASSERT_TRUE(held) << "the helper took no lock";
    EXPECT_EQ(run.ExitCode, 0) << run.Errors;
    EXPECT_NE(Log().find("! UNGUELTiGES VERZEiCHNiS! [" + Upcase(WinPath(busy)) + "\\]\r\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(ReadFile(busy + "/A.ZIP"), "a");
    EXPECT_EQ(ReadFile(free + "/C.ZIP"), "cbanner\r\n");  // the run went on
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(busy)) left.insert(entry.path().filename());
    std::set<std::string> expected = {"A.ZIP", "DONE.ZIP", "FILES.PNX", locked};
    EXPECT_EQ(left, expected);
    for (const auto& [file, bytes] : before) EXPECT_EQ(ReadFile(busy + "/" + file), bytes) << file;

    // Without the lock the area is worked again.
    ASSERT_EQ(Windows("ARC   ZIP type @BANNER@>>@NAME@\r\nFASTER\r\nFILEAREACTL $D/AREAS.CTL\r\n")
                  .ExitCode,
              0);
    EXPECT_EQ(ReadFile(busy + "/A.ZIP"), "abanner\r\n");
    EXPECT_EQ(ReadFile(busy + "/DONE.ZIP"), "done");
  }
}

// ---- Areas worked through one handle -----------------------------------------

// What a directory holds: each name with its size, mode and times, then its
// bytes. The times come first, since reading a file may change its access
// time.
std::string Snapshot(const fs::path& dir) {
  std::string listing;
  RunShell(
      "cd " + ShellQuote(dir) + " && find . -mindepth 1 -printf '%P %y %s %m %T@ %A@\\n' | sort",
      &listing);
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    listing += entry.path().filename().string() + ":";
    // Read without touching the access time where the file system would.
    int fd = open(entry.path().c_str(), O_RDONLY | O_NOATIME | O_CLOEXEC);
    if (fd < 0) fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;) {
      listing.append(buffer, static_cast<size_t>(got));
    }
    if (fd >= 0) close(fd);
    listing += "\n";
  }
  return listing;
}

// Swaps a directory (the area, or a directory above it) for a symbolic link
// to another one at the moment the `at`-th file or directory in the area is
// opened (the area itself counts), as a local user who owns the parent can.
// The watch follows the area that was there, so later opens in it count
// too.
class AreaSwapper {
 public:
  AreaSwapper(const fs::path& area, fs::path swapped, fs::path moved, fs::path other, int at)
      : dir_(std::move(swapped)), moved_(std::move(moved)), other_(std::move(other)), at_(at) {
    watch_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch_ >= 0 && inotify_add_watch(watch_, area.c_str(), IN_OPEN) >= 0) {
      racer_ = std::thread([this] { Race(); });
    }
  }
  ~AreaSwapper() { Stop(); }
  // Ends the watch; true when the swap was made.
  bool Stop() {
    stop_ = true;
    if (racer_.joinable()) racer_.join();
    if (watch_ >= 0) close(watch_);
    watch_ = -1;
    return swapped_;
  }
  bool Watching() const { return racer_.joinable(); }

 private:
  void Race() {
    int seen = 0;
    alignas(inotify_event) char events[4096];
    while (!stop_) {
      pollfd wait = {watch_, POLLIN, 0};
      if (poll(&wait, 1, 50) <= 0) continue;
      const ssize_t got = read(watch_, events, sizeof events);
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if ((event->mask & IN_OPEN) != 0 && ++seen == at_) {
          std::error_code ignored;
          fs::rename(dir_, moved_, ignored);
          fs::create_directory_symlink(other_, dir_, ignored);
          swapped_ = !ignored;
          return;
        }
      }
    }
  }

  fs::path dir_;
  fs::path moved_;
  fs::path other_;
  int at_;
  int watch_ = -1;
  std::atomic<bool> stop_{false};
  bool swapped_ = false;
  std::thread racer_;
};

// The area, or its parent, is swapped for a symbolic link to another
// directory while the run works on it, at another moment in each try: after
// the area's own open, the search's, an index file's, an archive's.
// Whatever the run does after the area began (the search, the index files
// and their temporary files, the in-place writer and KEEPDATE, the erase of
// a killed run's file, the lock) stays in the directory it opened: the
// other directory keeps every name, byte and date. The rebuild's rename is
// refused when the area's path no longer names its directory (wine takes it
// by the path), so a run may end there with a run-time error.
TEST_F(WineTest, AnAreaSwappedForALinkLeavesTheOtherDirectoryAlone) {
  constexpr int kTries = 24;
  WritePayload(root_);
  const std::string model = Zip("MODEL.ZIP");
  const fs::path area = root_ / "par/area";
  const fs::path other = root_ / "other/area";
  const struct {
    const char* What;
    fs::path Swapped;
    fs::path Moved;
    fs::path Link;  // what the swapped directory becomes a link to
  } swaps[] = {
      {"the area", area, root_ / "par/moved", other},
      {"its parent", root_ / "par", root_ / "moved", root_ / "other"},
  };
  const std::vector<std::string> archives = {"A.ZIP", "B.ZIP", "C.ZIP",
                                             "AN ARCHIVE WITH A LONG NAME.ZIP"};
  WriteFile(root_ / "AREAS.CTL", ForWindows("DOWNLOAD $D/par/area\r\n"));
  const std::string config =
      "ARC   ZIP =ZIPCOMMENT\r\nKEEPDATE\r\nFASTER\r\nFILEAREACTL $D/AREAS.CTL\r\n"
      "LOGFILE $D/RUN.LOG\r\nLOGLEVEL 2\r\n";
  for (const auto& swap : swaps) {
    SCOPED_TRACE(std::string("swapped: ") + swap.What);
    int swapped = 0;
    int errorEnds = 0;
    for (int at = 1; at <= kTries; ++at) {
      SCOPED_TRACE("at open " + std::to_string(at));
      for (const char* dir : {"par", "moved", "other"}) fs::remove_all(root_ / dir);
      fs::create_directories(area);
      fs::create_directories(other);
      for (const std::string& name : archives) {
        fs::copy_file(model, area / name);
        fs::copy_file(model, other / name);
      }
      // A record of an archive that is gone (the index is rebuilt) and a
      // file that a killed run left (it is erased); the other directory has
      // index files of its own. (Not the names of the rebuild's new files:
      // wine renames one by the path it had when it was made, and the check
      // that the area's path still names the area comes just before that.)
      WriteFile(area / "FILES.PNX", IndexRecord("GONE.ZIP"));
      WriteFile(area / "FILES.$$$", IndexRecord("KILLED.ZIP"));
      for (const char* name : {"FILES.PNX", "FILES.$$$"}) {
        WriteFile(other / name, IndexRecord("OTHER.ZIP"));
      }
      WriteFile(other / "FILES.PNL",
                "\x1F"
                "AN ARCHIVE WITH A LONG NAME.ZIP");
      ASSERT_EQ(RunShell("touch -m -d @981173106 " + ShellQuote(other) + "/* && touch -a -d " +
                         "@1012608000 " + ShellQuote(other) + "/* " + ShellQuote(other)),
                0);
      const std::string before = Snapshot(other);
      AreaSwapper swapper(area, swap.Swapped, swap.Moved, swap.Link, at);
      ASSERT_TRUE(swapper.Watching());
      const RunResult run = Windows(config);
      swapped += swapper.Stop();
      EXPECT_EQ(Snapshot(other), before) << Log();
      EXPECT_NE(run.ExitCode, 255) << run.Output;
      errorEnds += run.ExitCode != 0;
    }
    // Many tries swapped while the run was still at work (inotify folds a
    // repeated open into one event, so how many varies a little).
    RecordProperty(std::string("swaps of ") + swap.What, swapped);
    RecordProperty(std::string("runs that ended with an error, ") + swap.What, errorEnds);
    EXPECT_GE(swapped, kTries / 4);
  }
}

// The sysop's path of an area may itself be a symbolic link (or a junction)
// to the directory: the area is that directory, and the steps that are
// checked against it (a packer's path, the rebuild's rename) find it so.
TEST_F(WineTest, AnAreaNamedThroughALinkIsWorkedAsItsDirectory) {
  const fs::path real = root_ / "real";
  fs::create_directories(real);
  fs::create_directory_symlink(real, root_ / "alias");
  WriteFile(real / "A.ZIP", "a");
  WriteFile(real / "B.ZIP", "b");
  WriteFile(real / "FILES.PNX", IndexRecord("GONE.ZIP"));
  WriteFile(root_ / "AREAS.CTL", ForWindows("DOWNLOAD $D/alias\r\n"));
  const RunResult run =
      Windows("ARC   ZIP type @BANNER@>>@NAME@\r\nFASTER\r\nFILEAREACTL $D/AREAS.CTL\r\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(ReadFile(real / "A.ZIP"), "abanner\r\n");
  EXPECT_EQ(ReadFile(real / "B.ZIP"), "bbanner\r\n");
  const std::string index = ReadFile(real / "FILES.PNX");
  EXPECT_EQ(index.size(), 26u);
  EXPECT_EQ(index.find(IndexRecord("GONE.ZIP")), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(root_ / "alias"));
}

// A symbolic link to a directory (what wine shows for a junction, which it
// cannot make) under an archive's name is a directory: it is not reported,
// and nothing in the directory it leads to is touched.
TEST_F(WineTest, ALinkToADirectoryUnderAnArchiveNameIsLeftOut) {
  WritePayload(root_);
  const fs::path other = root_ / "other";
  fs::create_directories(other);
  const std::string model = Zip("A.ZIP");
  fs::copy_file(model, other / "INSIDE.ZIP");
  fs::create_directory_symlink(other, Files() + "/J.ZIP");
  ASSERT_EQ(RunShell("touch -m -d @981173106 " + ShellQuote(other) + "/* " + ShellQuote(other)), 0);
  const std::string before = Snapshot(other);
  const RunResult run =
      Windows("ARC   ZIP =ZIPCOMMENT\r\nFASTER\r\nLOGFILE $D/RUN.LOG\r\nLOGLEVEL 2\r\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(Snapshot(other), before);
  EXPECT_NE(Log().find("  CHANGED AND iNDEXED A.ZIP\r\n"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("J.ZIP"), std::string::npos) << Log();
  EXPECT_EQ(ReadFile(Files() + "/FILES.PNX"), IndexRecord("A.ZIP"));
}

}  // namespace

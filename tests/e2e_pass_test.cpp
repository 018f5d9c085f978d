// End-to-end tests of the pass: the built program stamps real archives with
// real packers (Info-ZIP's zip, arj) through the real shell, run without a
// terminal. What the pass decides by itself is tested on the host held in
// memory (tests/memory/pass_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "tests/hostilenames.h"
#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

const char* const kBanner = "Downloaded from THE TEST BOARD\r\n";
// The banner as unzip -z shows a comment: with the line ends of the host.
const char* const kBannerShown = "Downloaded from THE TEST BOARD\n";
const char* const kZipLine = "ARC   ZIP zip -q -z @NAME@ < @BANNER@\r\n";

// A download area with a banner and a configuration under a temporary root.
class PassTest : public DiskBoardTest {
 protected:
  PassTest() : DiskBoardTest(kBanner) {}
  void SetUp() override {
    DiskBoardTest::SetUp();
    WriteFile(root_ / "payload.txt", "payload\n");
  }

  // The comment as unzip -z shows it; the archive is looked at under a plain
  // name, so that unzip's header line is one line whatever the name holds.
  std::string ZipComment(const std::string& path) {
    const std::string copy = root_ / "check.zip";
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    std::string output;
    RunShell("unzip -z " + ShellQuote(copy) + " | tail -n +2", &output);
    return output;
  }
};

std::string Row(const RunResult& run, int row) {
  return run.Screen.size() >= static_cast<std::size_t>(row) ? run.Screen[row - 1] : "";
}
std::string Cells(const RunResult& run, int column, int row, int width) {
  std::string line = Row(run, row);
  // The print is UTF-8; the rows read here hold ASCII in these columns only
  // when the frame characters before them are counted as one cell each.
  std::u32string cells;
  for (std::size_t i = 0; i < line.size();) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    cells += static_cast<char32_t>(lead < 0x80 ? lead : 0xFFFD);
    i += length;
  }
  std::string result;
  for (int c = column - 1; c < column - 1 + width; ++c) {
    result += c < static_cast<int>(cells.size()) && cells[static_cast<std::size_t>(c)] < 0x80
                  ? static_cast<char>(cells[static_cast<std::size_t>(c)])
                  : ' ';
  }
  return result;
}

TEST_F(PassTest, StampsEveryZipInTheCurrentDirectory) {
  Zip(Files() + "/A.ZIP");
  Zip(Files() + "/B.ZIP");
  Zip(Files() + "/lower.zip");
  WriteFile(Files() + "/NOTES.TXT", "not an archive\n");
  const RunResult run = Run(kZipLine);
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  EXPECT_EQ(ZipComment(Files() + "/A.ZIP"), kBannerShown);
  EXPECT_EQ(ZipComment(Files() + "/B.ZIP"), kBannerShown);
  EXPECT_EQ(ZipComment(Files() + "/lower.zip"), "");  // zip is not ZIP
  EXPECT_EQ(ReadFile(Files() + "/NOTES.TXT"), "not an archive\n");
  EXPECT_EQ(Cells(run, 73, 13, 5), "    2");
  EXPECT_EQ(Cells(run, 33, 12, 14), "ON FOR 00:00:0");
  EXPECT_EQ(Cells(run, 48, 12, 18), "." + std::string(17, ' '));
  EXPECT_NE(Row(run, 18).find(kFarewell), std::string::npos);
  EXPECT_EQ(Cells(run, 17, 13, 51).substr(0, Files().size() + 1), Files() + "/");
}

TEST_F(PassTest, ZipAndArjThroughTheFileAreaList) {
  fs::create_directories(Files() + "/games");
  fs::create_directories(Files() + "/tools");
  Zip(Files() + "/games/GAME.ZIP");
  ASSERT_EQ(RunShell("cd " + ShellQuote(root_.Path().string()) + " && arj a " +
                     ShellQuote(Files() + "/tools/TOOL.ARJ") + " payload.txt"),
            0);
  WriteFile(root_ / "FILEAREA.CTL",
            "DOWNLOAD " + Files() + "/games\r\nDOWNLOAD " + Files() + "/tools/\r\n");
  const RunResult run = Run(std::string(kZipLine) + "ARC   ARJ arj c @NAME@ -z@BANNER@ -y\r\n" +
                            "FILEAREACTL " + root_ / "FILEAREA.CTL" + "\r\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  EXPECT_EQ(ZipComment(Files() + "/games/GAME.ZIP"), kBannerShown);
  std::string listing;
  RunShell("arj l " + ShellQuote(Files() + "/tools/TOOL.ARJ"), &listing);
  EXPECT_NE(listing.find("Downloaded from THE TEST BOARD"), std::string::npos) << listing;
  EXPECT_EQ(Cells(run, 73, 13, 5), "    1");
  EXPECT_EQ(Cells(run, 73, 14, 5), "    1");
  EXPECT_EQ(Cells(run, 4, 15, 1), "X");
}

// Names that uploaders choose reach the packer as exactly that one file and
// never run anything of their own, wherever the template puts the macro:
// bare, in single quotes or in double quotes. "zip" on the PATH notes every
// start before it runs the real one; "pwn", which the names try to run,
// leaves a trap file.
TEST_F(PassTest, HostileNamesAreOneFileEachInEveryPlace) {
  const std::string bin = root_ / "bin";
  fs::create_directories(bin);
  const std::string trap = root_ / "PWNED";
  WriteFile(bin + "/pwn", "#!/bin/sh\necho ran >>" + ShellQuote(trap) + "\n");
  WriteFile(bin + "/zip", "#!/bin/sh\nprintf '%s\\0' \"$@\" >>" + ShellQuote(root_ / "starts") +
                              "\nexec /usr/bin/zip \"$@\"\n");
  fs::permissions(bin + "/pwn", fs::perms::owner_all);
  fs::permissions(bin + "/zip", fs::perms::owner_all);
  const std::vector<HostileName> names = HostileNames();
  for (const HostileName& name : names) Zip(Files() + "/" + name.Name);
  auto entries = [this] {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(Files())) found.insert(entry.path().string());
    return found;
  };
  const std::set<std::string> before = entries();
  const char* const templates[] = {
      "zip -q -z @NAME@ < @BANNER@",
      "zip -q -z '@NAME@' < '@BANNER@'",
      "zip -q -z \"@NAME@\" < \"@BANNER@\"",
  };
  for (const char* zipTemplate : templates) {
    SCOPED_TRACE(zipTemplate);
    fs::remove(root_ / "starts");
    const RunResult run = Run(std::string("ARC   ZIP ") + zipTemplate + "\r\n",
                              "PATH=" + ShellQuote(bin) + ":\"$PATH\"");
    EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
    // One start for each archive, with the archive's path as one argument.
    const std::string starts = ReadFile(root_ / "starts");
    std::vector<std::string> archives;
    for (size_t at = 0; at < starts.size();) {
      const size_t end = starts.find('\0', at);
      const std::string argument = starts.substr(at, end - at);
      if (argument.rfind(Files() + "/", 0) == 0) archives.push_back(argument);
      at = end + 1;
    }
    EXPECT_EQ(archives.size(), names.size());
    for (const HostileName& name : names) {
      EXPECT_EQ(std::count(archives.begin(), archives.end(), Files() + "/" + name.Name), 1)
          << name.Name;
      EXPECT_EQ(ZipComment(Files() + "/" + name.Name), kBannerShown) << name.Name;
    }
    EXPECT_FALSE(fs::exists(trap)) << ReadFile(trap);
    const std::string count = std::to_string(names.size());
    EXPECT_EQ(Cells(run, 73, 13, 5), std::string(5 - count.size(), ' ') + count);
  }
  EXPECT_EQ(entries(), before);  // no file appeared or went away beside the archives
}

TEST_F(PassTest, OnlyRegularVisibleFilesAreHandedOn) {
  Zip(Files() + "/REAL.ZIP");
  Zip(Files() + "/.HIDDEN.ZIP");
  fs::create_directory(Files() + "/DIR.ZIP");
  RunShell("mkfifo " + ShellQuote(Files() + "/FIFO.ZIP"));
  RunShell("python3 -c \"import socket; s=socket.socket(socket.AF_UNIX); s.bind('" + Files() +
           "/SOCK.ZIP')\"");
  fs::create_symlink(Files() + "/REAL.ZIP", Files() + "/LINK.ZIP");
  // A packer that records what it was given.
  const RunResult run = Run("ARC   ZIP echo @NAME@ >>" + root_ / "seen" + "\r\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  const std::string seen = ReadFile(root_ / "seen");
  EXPECT_NE(seen.find("/REAL.ZIP\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("/LINK.ZIP\n"), std::string::npos) << seen;
  for (const char* skipped : {"HIDDEN", "DIR.ZIP", "FIFO", "SOCK"}) {
    EXPECT_EQ(seen.find(skipped), std::string::npos) << skipped << " in " << seen;
  }
}

TEST_F(PassTest, InterpreterFromComspec) {
  Zip(Files() + "/A.ZIP");
  const struct {
    std::string Env;
    std::string Log;
    const char* Count;
  } cases[] = {
      {"unset COMSPEC;", "", "    1"},
      {"COMSPEC=/bin/bash", "", "    1"},
      {"COMSPEC=", "DOS ERROR (#2): true\r\n", "    0"},
      {"COMSPEC=/no/such/shell", "DOS ERROR (#2): true\r\n", "    0"},
      {"COMSPEC=/etc/passwd", "DOS ERROR (#5): true\r\n", "    0"},
  };
  for (const auto& c : cases) {
    const RunResult run =
        Run("ARC   ZIP true\r\nLOGFILE " + root_ / "PASS.LOG" + "\r\nLOGLEVEL 1 new\r\n", c.Env);
    EXPECT_EQ(run.ExitCode, 0) << c.Env;
    EXPECT_EQ(Cells(run, 73, 13, 5), c.Count) << c.Env;
    EXPECT_EQ(ReadFile(root_ / "PASS.LOG"), c.Log) << c.Env;
  }
}

// ---- Where commands are found ------------------------------------------------

// The area is the current directory, where an uploader put a program called
// zip, and a "bin" below it with another; the sysop's PATH begins with ".",
// an empty entry and "bin". The interpreter looks in none of them: the real
// zip stamps every archive, and neither trap runs. An interpreter named
// relatively, where an uploader put a "sh", is no interpreter at all.
TEST_F(PassTest, NoCommandIsFoundInTheArea) {
  const std::string trap = root_ / "PWNED";
  fs::create_directories(Files() + "/bin");
  for (const char* planted : {"zip", "bin/zip", "sh", "bin/sh"}) {
    WriteFile(Files() + "/" + planted, "#!/bin/sh\necho ran >>" + ShellQuote(trap) + "\n");
    fs::permissions(Files() + "/" + planted, fs::perms::owner_all);
  }
  const std::string path = "PATH=.::bin:\"$PATH\"";
  for (const char* shell : {"unset COMSPEC;", "COMSPEC=/bin/bash", "COMSPEC=/bin/dash"}) {
    SCOPED_TRACE(shell);
    Zip(Files() + "/GAME.ZIP");
    const RunResult run = Run(kZipLine, std::string(shell) + " " + path);
    EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
    EXPECT_EQ(ZipComment(Files() + "/GAME.ZIP"), kBannerShown);
    EXPECT_EQ(Cells(run, 73, 13, 5), "    1");
    fs::remove(Files() + "/GAME.ZIP");
  }
  for (const char* shell : {"COMSPEC=sh", "COMSPEC=./sh", "COMSPEC=bin/sh"}) {
    SCOPED_TRACE(shell);
    Zip(Files() + "/GAME.ZIP");
    const RunResult run =
        Run(std::string(kZipLine) + "LOGFILE " + root_ / "PASS.LOG" + "\r\nLOGLEVEL 1 new\r\n",
            std::string(shell) + " " + path);
    EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
    EXPECT_EQ(ReadFile(root_ / "PASS.LOG").rfind("DOS ERROR (#2): zip -q -z ", 0), 0u)
        << ReadFile(root_ / "PASS.LOG");
    EXPECT_EQ(ZipComment(Files() + "/GAME.ZIP"), "");
    fs::remove(Files() + "/GAME.ZIP");
  }
  EXPECT_FALSE(fs::exists(trap)) << ReadFile(trap);
}

// Templates that hand the name to a second reader (a shell's -c, eval, a
// pipe into a shell, xargs, find -exec ...) or put it into arithmetic, where
// bash runs a quoted value as code, against the names that uploaders choose,
// under dash and bash: each of those templates is refused for every name,
// and the near ones, which read nothing again, run for every name. "pwn",
// which the names try to run, leaves a trap file; it never runs.
TEST_F(PassTest, SecondReadersAndArithmeticRunNothing) {
  const std::string bin = root_ / "bin";
  fs::create_directories(bin);
  const std::string trap = root_ / "PWNED";
  WriteFile(bin + "/pwn", "#!/bin/sh\necho ran >>" + ShellQuote(trap) + "\n");
  fs::permissions(bin + "/pwn", fs::perms::owner_all);
  const std::vector<HostileName> names = HostileNames();
  for (const HostileName& name : names) WriteFile(Files() + "/" + name.Name, "x");
  const struct {
    const char* Template;
    bool Refused;
  } templates[] = {
      {"sh -c 'test -e '@NAME@", true},
      {"bash -c \"test -e @NAME@\"", true},
      {"/bin/dash -ec 'test -e \"$1\"' sh @NAME@", true},
      {"env LC_ALL=C sh -c 'test -e '@NAME@", true},
      {"$SHELL -c 'test -e '@NAME@", true},
      {"eval test -e @NAME@", true},
      {"printf '%s\\n' @NAME@ | sh", true},
      {"printf '%s\\n' @NAME@ | xargs test -e", true},
      {"find /dev/null -exec test -e @NAME@ \\;", true},
      {"echo $(( @NAME@ ))", true},
      {"echo $[ @NAME@ ]", true},
      {"(( n = 1 )); test -e @NAME@", true},
      {"[[ -e @NAME@ ]]", true},
      {"let n=@NAME@", true},
      {"declare -i n=@NAME@", true},
      {"a[@NAME@]=1", true},
      {"unset 'a[@NAME@]'", true},
      {"sh /dev/null @NAME@", false},
      {"printf '%s' @NAME@ | cat >/dev/null", false},
      {"env LC_ALL=C test -e @NAME@", false},
      {"n=@NAME@; test -e \"$n\"", false},
      {"sh -c true && test -e @NAME@", false},
      {"[ -e @NAME@ ] && printf %s @NAME@ >/dev/null", false},
  };
  const std::string count = std::to_string(names.size());
  for (const char* shell : {"/bin/dash", "/bin/bash"}) {
    for (const auto& place : templates) {
      SCOPED_TRACE(std::string(shell) + ": " + place.Template);
      const RunResult run = Run(std::string("ARC   ZIP ") + place.Template + "\r\nLOGFILE " +
                                    root_ / "PASS.LOG" + "\r\nLOGLEVEL 1 new\r\n",
                                "COMSPEC=" + std::string(shell) + " PATH=" + ShellQuote(bin) +
                                    ":\"$PATH\" SHELL=" + shell);
      EXPECT_EQ(run.ExitCode, 0) << run.Errors;
      const std::string log = ReadFile(root_ / "PASS.LOG");
      size_t refused = 0;
      for (size_t at = 0; (at = log.find("DOS ERROR (#123): ", at)) != std::string::npos; ++at) {
        ++refused;
      }
      if (place.Refused) {
        EXPECT_EQ(refused, names.size()) << log;
        EXPECT_EQ(Cells(run, 73, 13, 5), "    0");
      } else {
        EXPECT_EQ(log, "");
        EXPECT_EQ(Cells(run, 73, 13, 5), std::string(5 - count.size(), ' ') + count);
      }
      EXPECT_FALSE(fs::exists(trap)) << ReadFile(trap);
    }
  }
}

// ---- Paths and lines that do not fit, files with a byte-order mark ---------

// A path of exactly `length` characters below `base`, in names of at most
// 101 characters.
std::string PathOfLength(const std::string& base, std::size_t length) {
  std::string path = base;
  while (length - path.size() > 102) path += "/" + std::string(100, 'd');
  return path + "/" + std::string(length - path.size() - 1, 'e');
}

// A current directory longer than a path holds with its separator is left
// out: cut, it would name its parent or a sibling, whose archives must stay
// as they are.
TEST_F(PassTest, CurrentDirectoryThatDoesNotFitIsLeftOut) {
  for (const std::size_t length : {254u, 255u, 300u}) {
    SCOPED_TRACE(length);
    const std::string cwd = PathOfLength(root_ / "deep", length);
    fs::create_directories(cwd);
    Zip(cwd + "/OWN.ZIP");
    Zip(fs::path(cwd).parent_path().string() + "/PARENT.ZIP");
    // Where the path cut to fit would have led.
    const std::string cut = cwd.substr(0, 254);
    if (length > 254) {
      fs::create_directories(cut);
      Zip(cut + "/VICTIM.ZIP");
    }
    WriteFile(root_ / "PENNONIX.CTL", "BANNERFILE " + root_ / "BANNER.TXT" + "\r\n" + kZipLine +
                                          "LOGFILE " + root_ / "PASS.LOG" +
                                          "\r\nLOGLEVEL 1 new\r\n");
    const RunResult run = RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), cwd);
    EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
    EXPECT_EQ(ZipComment(fs::path(cwd).parent_path().string() + "/PARENT.ZIP"), "");
    if (length <= 254) {
      EXPECT_EQ(ZipComment(cwd + "/OWN.ZIP"), kBannerShown);
      EXPECT_EQ(ReadFile(root_ / "PASS.LOG"), "");
    } else {
      EXPECT_EQ(ZipComment(cwd + "/OWN.ZIP"), "");
      EXPECT_EQ(ZipComment(cut + "/VICTIM.ZIP"), "");
      const std::string line = "UNGUELTiGES VERZEiCHNiS! [" + (cwd + "/").substr(0, 255) + "]";
      EXPECT_EQ(ReadFile(root_ / "PASS.LOG"), line.substr(0, 255) + "\r\n");
    }
    fs::remove_all(root_ / "deep");
  }
}

// What a value becomes when its line is cut at 255 characters.
std::string CutValue(const std::string& keyword, const std::string& value) {
  return (keyword + value).substr(0, 255).substr(keyword.size());
}

// What a cut path names: a file, an area with an archive, or a file-area
// list that names such an area.
enum class Victim { File, Area, List };

// A configuration or file-area line longer than 255 characters is cut. A
// path or command cut so names another file, which must stay untouched:
// the run treats the value as one that cannot be used.
TEST_F(PassTest, PathsAndCommandsOfCutLinesAreNotUsed) {
  const std::string longPath = root_ / std::string(240, 'v');
  const std::string log = "LOGFILE " + root_ / "PASS.LOG" + "\r\nLOGLEVEL 1 new\r\n";
  const struct {
    const char* Name;
    std::string Config;   // after the banner line; "$L" for the long path
    std::string Keyword;  // what stands before the long path in its line
    Victim Kind;
    int ExitCode;
    bool Stamped;     // A.ZIP, in an area that can be used
    std::string Log;  // the line logged, "$C" for the cut value
  } cases[] = {
      {"DOWNLOAD", kZipLine + ("FILEAREACTL " + root_ / "AREAS.CTL\r\n") + log, "DOWNLOAD ",
       Victim::Area, 0, true, "UNGUELTiGES VERZEiCHNiS! [$C/]"},
      {"BANNERFILE", kZipLine + std::string("BANNERFILE $L\r\n"), "BANNERFILE ", Victim::File, 1,
       false, ""},
      {"LOGFILE", kZipLine + std::string("LOGFILE $L\r\nLOGLEVEL 2 new\r\n"), "LOGFILE ",
       Victim::File, 0, true, ""},
      {"FILEAREACTL", kZipLine + std::string("FILEAREACTL $L\r\n"), "FILEAREACTL ", Victim::List, 1,
       false, ""},
      {"ARC", "ARC   ZIP zip -q -z @NAME@ < $L\r\n" + log, "ARC   ZIP zip -q -z @NAME@ < ",
       Victim::File, 0, false, "DOS ERROR (#206): zip -q -z '" + Files() + "/A.ZIP' < $C"},
  };
  auto with = [](std::string text, const char* mark, const std::string& value) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, 2, value);
    return text;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(Files() + "/A.ZIP");
    Zip(Files() + "/A.ZIP");
    fs::remove(root_ / "PASS.LOG");
    const std::string cut = CutValue(c.Keyword, longPath);
    ASSERT_LT(cut.size(), longPath.size());
    const std::string victim = c.Kind == Victim::Area ? cut : root_ / "victim";
    switch (c.Kind) {
      case Victim::File:
        WriteFile(cut, "VICTIM\r\n");
        break;
      case Victim::List:
        WriteFile(cut, "DOWNLOAD " + victim + "\r\n");
        [[fallthrough]];
      case Victim::Area:
        fs::create_directories(victim);
        Zip(victim + "/VICTIM.ZIP");
        break;
    }
    // The area that the long DOWNLOAD line names, with an archive of its own.
    fs::create_directories(longPath);
    Zip(longPath + "/LONG.ZIP");
    WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + longPath + "\r\nDOWNLOAD " + Files() + "\r\n");
    const RunResult run = Run(with(c.Config, "$L", longPath));
    EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Output << run.Errors;
    EXPECT_EQ(ZipComment(Files() + "/A.ZIP"), c.Stamped ? kBannerShown : "");
    EXPECT_EQ(ZipComment(longPath + "/LONG.ZIP"), "");
    if (c.Kind == Victim::File) {
      EXPECT_EQ(ReadFile(cut), "VICTIM\r\n");
    } else {
      EXPECT_EQ(ZipComment(victim + "/VICTIM.ZIP"), "");
    }
    if (!c.Log.empty()) {
      // A log line holds 255 characters.
      EXPECT_EQ(ReadFile(root_ / "PASS.LOG"), with(c.Log, "$C", cut).substr(0, 255) + "\r\n");
    }
    fs::remove_all(cut);
    fs::remove_all(root_ / "victim");
    fs::remove_all(longPath);
  }
}

// Editors save the configuration and the file-area list with a UTF-8
// byte-order mark: the first line is read all the same. Without that the
// banner line would be lost, and every comment replaced by an empty one.
TEST_F(PassTest, ByteOrderMarksAreSkipped) {
  const std::string bom = "\xEF\xBB\xBF";
  for (const std::string& lineEnd : {std::string("\r\n"), std::string("\n")}) {
    for (const bool inList : {false, true}) {
      SCOPED_TRACE(std::string(inList ? "list" : "configuration") + (lineEnd == "\n" ? " LF" : ""));
      Zip(Files() + "/A.ZIP");
      RunShell("echo 'OLD COMMENT' | zip -q -z " + ShellQuote(Files() + "/A.ZIP"));
      WriteFile(root_ / "AREAS.CTL", bom + "DOWNLOAD " + Files() + lineEnd);
      WriteFile(root_ / "PENNONIX.CTL",
                bom + "BANNERFILE " + root_ / "BANNER.TXT" + lineEnd + kZipLine +
                    (inList ? "FILEAREACTL " + root_ / "AREAS.CTL" + lineEnd : ""));
      // Without the list the area is the current directory.
      const RunResult run =
          RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), inList ? root_.Path().string() : Files());
      EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
      EXPECT_EQ(ZipComment(Files() + "/A.ZIP"), kBannerShown);
      EXPECT_EQ(Cells(run, 73, 13, 5), "    1");
    }
  }
}

}  // namespace

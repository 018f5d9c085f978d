// End-to-end tests of the command line: the options with their output and
// exit code, every finding of --check on a small configuration that has it,
// a dry run that leaves every file as it was, and quiet runs from cron.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/optioncases.h"
#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

// The cases come from tests/optioncases.h as kOptionCases; ExpectOptionCase runs the program and
// does the comparing.
class OptionTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionTest, OutputAndExitCode) {
  ExpectOptionCase(PennonixBinary(), GetParam());
}

// The last argument turns the Name of a case into the end of the test's name. GoogleTest accepts
// letters, digits and underscores there and wants each name once in the suite.
INSTANTIATE_TEST_SUITE_P(Options, OptionTest, ::testing::ValuesIn(kOptionCases),
                         [](const auto& param) { return std::string(param.param.Name); });

// ---- --check -------------------------------------------------------------------

struct FindingCase {
  // Also the end of the test's name, so it has to be unique among the findings and free of blanks
  // and punctuation.
  const char* Name;
  std::string Config;    // "$D" stands for the board's directory
  std::string AreaList;  // FILEAREA.CTL, when not empty
  // Given without the two blanks that the report puts before it; the test adds them.
  std::string Finding;   // the line of the report, "$D" as above
};

// GoogleTest finds this overload through the namespace of the type and uses it when it shows the
// parameter. Without it a failure would print the raw bytes of the struct.
void PrintTo(const FindingCase& finding, std::ostream* out) {
  *out << finding.Name;
}

const char* const kPacker = "ARC   ZIP true\r\n";
const char* const kList = "FILEAREACTL $D/FILEAREA.CTL\r\n";

// One test for each finding. The directory is the same for all of them, and a case differs by the
// two control files alone, so a new finding needs just a new row below, provided its banner, area
// or index is among the files made here.
class CheckTest : public ::testing::TestWithParam<FindingCase> {};

// A finding must give exit code 1 and a line of its own in the report, and the check may not leave
// a trace in the directory.
TEST_P(CheckTest, ReportsTheLineAndWritesNothing) {
  TempDir dir;
  const std::string d = dir.Path().string();
  // An index that is a directory: in fast mode the area cannot take its index.
  fs::create_directories(dir / "files/FILES.PNX");
  // A FASTER case on this area gets past FILES.PNX and fails at FILES.PNL, which tells the two
  // findings apart.
  fs::create_directories(dir / "long/FILES.PNL");  // the same for the long names only
  WriteFile(dir / "BANNER.TXT", "banner\r\n");
  WriteFile(dir / "ZBANNER.TXT", "PK\x05\x06");  // no ZIP comment can hold it
  WriteFile(dir / "PENNONIX.CTL", WithDir(GetParam().Config, d));
  // Without a text no list is written, and the area is then the directory in which the program is
  // started.
  if (!GetParam().AreaList.empty()) {
    WriteFile(dir / "FILEAREA.CTL", WithDir(GetParam().AreaList, d));
  }
  // Taken after the last file is written and before the program starts, so that a difference at
  // the end can come from the check alone.
  const std::string before = DescribeTree(d);
  // The program starts in files, which is the area of the cases without a list. It holds a
  // directory called FILES.PNX, which does no harm there because none of those cases has FASTER.
  const RunResult run = RunPennonix("--check " + ShellQuote(dir / "PENNONIX.CTL"), d + "/files");
  EXPECT_EQ(run.ExitCode, 1) << run.Output;
  // The line break and two blanks in front and the line break behind make this a match of a whole
  // line, not of a part of a longer one. Other findings may stand beside it: a tab after ARC gives
  // one for the tab and one for the unknown keyword ARCARJ.
  EXPECT_NE(run.Output.find("\n  " + WithDir(GetParam().Finding, d) + "\n"), std::string::npos)
      << run.Output;
  EXPECT_NE(run.Output.find("A run would not work as written.\n"), std::string::npos);
  EXPECT_EQ(run.Errors, "");
  // Covers the log and the index as well: the check has to find out whether they can be written
  // without leaving one behind.
  EXPECT_EQ(DescribeTree(d), before);
}

// The start of a finding in the configuration file; a line number follows where the finding
// belongs to a line. $D in it is replaced together with the rest of the text.
const std::string kConfig = "$D/PENNONIX.CTL";

// The expected texts follow from fixed columns and lengths. The extension is read from columns 7
// to 9: "ARC ZIP zip" has "P z" there, "ARC  ZIP true" has "IP" and a blank that is dropped, and
// "ARC   ZIPX true" has "ZIP". A line is cut at 255 characters: "ARC   ZIP true " has 15, and with
// 250 letters behind it comes to 265. The path lines with 250 letters pass the limit whatever the
// length of the temporary directory.
INSTANTIATE_TEST_SUITE_P(
    Findings, CheckTest,
    ::testing::Values(
        FindingCase{"UnknownKeyword", std::string(kPacker) + "BANERFILE $D/BANNER.TXT\r\n", "",
                    kConfig + ":2: unknown keyword \"BANERFILE\": the line is ignored"},
        FindingCase{"ArcWithOneBlank", "ARC ZIP zip -q -z @NAME@ < @BANNER@\r\n", "",
                    kConfig +
                        ":1: the extension is read as \"P z\", not \"ZIP\": write three blanks "
                        "between ARC and the extension"},
        FindingCase{"ArcWithTwoBlanks", "ARC  ZIP true\r\n", "",
                    kConfig +
                        ":1: the extension is read as \"IP\", not \"ZIP\": write three blanks "
                        "between ARC and the extension"},
        FindingCase{"LongExtension", "ARC   ZIPX true\r\n", "",
                    kConfig + ":1: the extension \"ZIPX\" is longer than three characters: read "
                              "as \"ZIP\""},
        FindingCase{"ArcWithoutCommand", "ARC   ZIP\r\n", "",
                    kConfig + ":1: no command: every matching archive would count as done "
                              "without a packer"},
        FindingCase{"TabAfterArc", std::string(kPacker) + "ARC\tARJ arj\r\n", "",
                    kConfig + ":2: a tab: tabs are dropped, so the words around it run "
                              "together (write blanks)"},
        FindingCase{"TabJoinsTheKeyword", std::string(kPacker) + "ARC\tARJ arj\r\n", "",
                    kConfig + ":2: unknown keyword \"ARCARJ\": the line is ignored"},
        FindingCase{"TrailingBlankAfterAPath",
                    std::string(kPacker) + "BANNERFILE $D/BANNER.TXT \r\n", "",
                    kConfig + ":2: the path \"$D/BANNER.TXT \" ends in a blank, which is part "
                              "of it"},
        FindingCase{"BackslashPath", std::string(kPacker) + "LOGFILE C:\\BBS\\PNX.LOG\r\n", "",
                    kConfig + ":2: a backslash in the path \"C:\\BBS\\PNX.LOG\" is no separator "
                              "here: write /"},
        FindingCase{"NulBanner", std::string(kPacker) + "BANNERFILE NUL\r\n", "",
                    kConfig + ":2: NUL names a file called NUL here; the null device is "
                              "/dev/null"},
        FindingCase{"NulInACommand", "ARC   ZIP zip -z @NAME@ <@BANNER@ >NUL\r\n", "",
                    kConfig + ":1: NUL in the command names a file called NUL here; the null "
                              "device is /dev/null"},
        FindingCase{"DosPathInACommand", "ARC   ZIP C:\\UTIL\\PKZIP.EXE -z @NAME@\r\n", "",
                    kConfig + ":1: a DOS path (a drive and a backslash) in the command: no such "
                              "path here"},
        FindingCase{"CutBannerLine",
                    std::string(kPacker) + "BANNERFILE $D/" + std::string(250, 'b') + "\r\n", "",
                    kConfig + ":2: the line is longer than 255 characters: the path is cut "
                              "there, and a run does not use it"},
        FindingCase{"CutLogLine",
                    std::string(kPacker) + "LOGFILE $D/" + std::string(250, 'l') + "\r\n", "",
                    kConfig + ":2: the log file cannot be written: a run shows \"CANNOT CREATE "
                              "LOGFiLE!!!\" and logs nothing"},
        FindingCase{"CutArcLine", "ARC   ZIP true " + std::string(250, 'a') + "\r\n", "",
                    kConfig + ":1: the line is longer than 255 characters: the command is cut "
                              "there, and a run starts it for no archive (\"DOS ERROR (#206)\")"},
        FindingCase{"CutDownloadLine", std::string(kPacker) + kList,
                    "DOWNLOAD $D/" + std::string(250, 'd') + "\r\n",
                    "$D/FILEAREA.CTL:1: does not fit 255 characters with its separator: a run "
                    "shows \"UNGUELTiGES VERZEiCHNiS!\" and leaves the area out"},
        FindingCase{"BannerThatCannotBeOpened",
                    std::string(kPacker) + "BANNERFILE $D/NOBANNER.TXT\r\n", "",
                    kConfig + ":2: the banner file cannot be opened: a run stops (\"DER "
                              "ANGEGEBENE BANNER KONNTE NiCHT GEOEFFNET WERDEN.\")"},
        FindingCase{"BannerThatCannotBeAZipComment",
                    "BANNERFILE $D/ZBANNER.TXT\r\nARC   ZIP =ZIPCOMMENT\r\n", "",
                    kConfig + ":1: the banner cannot be a ZIP comment for =ZIPCOMMENT: a run "
                              "stops (\"DER BANNER ENTHAELT DiE ZiP-ENDEKENNUNG (PK 05h 06h).\")"},
        FindingCase{"ZipCommentWithoutBanner", "ARC   ZIP =ZIPCOMMENT\r\n", "",
                    kConfig + ": no BANNERFILE line: =ZIPCOMMENT would replace the comment of "
                              "every ZIP archive by an empty one"},
        FindingCase{"ZipCommentWithMore", "ARC   ZIP =ZIPCOMMENT @NAME@\r\n", "",
                    kConfig + ":1: =ZIPCOMMENT with more after it is a command for the "
                              "interpreter, which has no such program: write the word alone"},
        FindingCase{"MacroAfterASecondInterpreter",
                    std::string(kPacker) + "ARC   ARJ sh -c 'arj c '@NAME@\r\n", "",
                    kConfig + ":2: a macro stands where no name is safe (read again by a second "
                              "interpreter or as arithmetic, after an escape, in a comment or an "
                              "open quote): a run hands no archive to this packer (\"DOS ERROR "
                              "(#123)\")"},
        FindingCase{"MacroInArithmetic", "ARC   ZIP (( n = @NAME@ ))\r\n", "",
                    kConfig + ":1: a macro stands where no name is safe (read again by a second "
                              "interpreter or as arithmetic, after an escape, in a comment or an "
                              "open quote): a run hands no archive to this packer (\"DOS ERROR "
                              "(#123)\")"},
        FindingCase{"ElevenPackers",
                    [] {
                      std::string lines;
                      for (int i = 0; i < 11; ++i) lines += kPacker;
                      return lines;
                    }(),
                    "", kConfig + ":11: more than ten packers: this ARC line is ignored"},
        FindingCase{"NoPackers", "FASTER\r\n", "",
                    kConfig + ": no ARC line: a run stops (\"ES WURDEN KEiNE PACKER iN DER "
                              "CONFiG-DATEi ANGEGEBEN.\")"},
        FindingCase{"LogLevelThatIsNoNumber",
                    std::string(kPacker) + "LOGFILE $D/PNX.LOG\r\nLOGLEVEL two\r\n", "",
                    kConfig + ":3: the log level \"TWO\" is no number: read as 0, nothing is "
                              "logged"},
        FindingCase{"LogLevelWithoutLogFile", std::string(kPacker) + "LOGLEVEL 2\r\n", "",
                    kConfig + ":2: LOGLEVEL without a LOGFILE line: nothing is logged"},
        FindingCase{"LogFileWithoutPath", std::string(kPacker) + "LOGFILE\r\n", "",
                    kConfig + ":2: LOGFILE without a path: nothing is logged"},
        FindingCase{"LogThatCannotBeWritten", std::string(kPacker) + "LOGFILE $D/nodir/PNX.LOG\r\n",
                    "",
                    kConfig + ":2: the log file cannot be written: a run shows \"CANNOT CREATE "
                              "LOGFiLE!!!\" and logs nothing"},
        FindingCase{"ListThatCannotBeOpened",
                    std::string(kPacker) + "FILEAREACTL $D/NOLIST.CTL\r\n", "",
                    kConfig + ":2: the file-area list cannot be opened: a run stops (\"DiE "
                              "ANGEGEBEN FiLEAREA.CTL-DATEi KONNTE NiCHT GEOEFFNET WERDEN.\")"},
        FindingCase{"AreaThatCannotBeSearched", std::string(kPacker) + kList,
                    "DOWNLOAD $D/files\r\nDOWNLOAD $D/gone\r\n",
                    "$D/FILEAREA.CTL:2: cannot be searched: a run shows \"UNGUELTiGES "
                    "VERZEiCHNiS!\" and goes on"},
        FindingCase{"AreaWithoutRoomForTheIndex", std::string(kPacker) + kList + "FASTER\r\n",
                    "; the areas\r\nDOWNLOAD $D/files\r\n",
                    "$D/FILEAREA.CTL:2: cannot take its index FILES.PNX: a run shows "
                    "\"UNGUELTiGES VERZEiCHNiS!\" and leaves the area out"},
        FindingCase{"AreaWithoutRoomForTheLongNames", std::string(kPacker) + kList + "FASTER\r\n",
                    "DOWNLOAD $D/long\r\n",
                    "$D/FILEAREA.CTL:1: cannot take its index FILES.PNL: a run shows "
                    "\"UNGUELTiGES VERZEiCHNiS!\" and leaves the area out"},
        FindingCase{"TrailingBlankAfterAnArea", std::string(kPacker) + kList,
                    "DOWNLOAD $D/files \r\n",
                    "$D/FILEAREA.CTL:1: the path \"$D/files \" ends in a blank, which is part "
                    "of it"},
        FindingCase{"BackslashArea", std::string(kPacker) + kList, "DOWNLOAD C:\\FILES\r\n",
                    "$D/FILEAREA.CTL:1: a backslash in the path \"C:\\FILES\" is no separator "
                    "here: write /"},
        FindingCase{"TabInADownloadLine", std::string(kPacker) + kList,
                    "DOWNLOAD $D/files\r\nDOWNLOAD\t$D/files\r\n",
                    "$D/FILEAREA.CTL:2: a tab: tabs are dropped, so the words around it run "
                    "together (write blanks)"}),
    [](const auto& param) { return std::string(param.param.Name); });

// The counterpart of the findings: a configuration with nothing to report gives exit code 0. The
// whole output is compared, so a changed word, line or order in the report shows up here.
TEST(Check, ReportsWhatTheConfigurationSays) {
  TempDir dir;
  const std::string d = dir.Path().string();
  // The one area of the list must exist, or the report would have a finding and the exit code
  // would be 1.
  fs::create_directories(dir / "files/games");
  WriteFile(dir / "BANNER.TXT", "banner\r\n");
  // Both files as an editor that writes a byte-order mark saves them.
  WriteFile(dir / "FILEAREA.CTL", WithDir("\xEF\xBB\xBF"
                                          "DOWNLOAD $D/files/games\r\n; other lines\r\n",
                                          d));
  // The byte-order mark is a literal of its own because the B of BANNERFILE would be read as part
  // of the last hex escape. The mark must not become part of the first keyword, or the banner line
  // would be reported as unknown. 7Z has two blanks behind it, which fills the three columns of
  // the extension; the report shows it without the blank.
  WriteFile(dir / "PENNONIX.CTL",
            WithDir("\xEF\xBB\xBF"
                    "BANNERFILE $D/BANNER.TXT\r\n; board\r\nFASTER\r\nFILEAREACTL "
                    "$D/FILEAREA.CTL\r\nLOGFILE $D/PNX.LOG\r\nLOGLEVEL 2 new\r\n"
                    "ARC   ZIP zip -q -z @NAME@ < @BANNER@\r\nARC   7Z  7zz a @NAME@\r\n",
                    d));
  const RunResult run = RunPennonix("--check " + ShellQuote(dir / "PENNONIX.CTL"), d);
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  // "written anew each run" comes from the second word of "LOGLEVEL 2 new". The line of the area
  // speaks of an index because FASTER is on.
  EXPECT_EQ(run.Output, WithDir("Configuration file: $D/PENNONIX.CTL\n"
                                "Banner: $D/BANNER.TXT\n"
                                "Log: $D/PNX.LOG, level 2, everything, written anew each run\n"
                                "Fast mode: on\n"
                                "Dates: as the packers leave them\n"
                                "File-area list: $D/FILEAREA.CTL\n"
                                "Packers: 2\n"
                                "  1. \"ZIP\" zip -q -z @NAME@ < @BANNER@\n"
                                "  2. \"7Z\" 7zz a @NAME@\n"
                                "Areas: 1\n"
                                "  $D/files/games/: can be searched, its index can be written\n"
                                "Findings: 0\n"
                                "A run would work as written.\n",
                                d));
  // The report says that the log and the index can be written, yet neither file may exist
  // afterwards.
  EXPECT_FALSE(fs::exists(dir / "PNX.LOG"));
  EXPECT_FALSE(fs::exists(dir / "files/games/FILES.PNX"));
}

// Without CONFIG the report names the file beside the program, and the
// current directory is the area.
TEST(Check, NamesTheFileItRead) {
  TempDir dir;
  // The default configuration is looked for beside the program, so the program itself is copied
  // into a directory that the test can write to.
  fs::copy_file(PennonixBinary(), dir / "pennonix");
  RunShell("chmod +x " + ShellQuote(dir / "pennonix"));
  WriteFile(dir / "PENNONIX.CTL", kPacker);
  // A second directory keeps the place of the program apart from the area. With one directory for
  // both, the report could mix them up and still pass.
  TempDir area;
  const RunResult run = RunProgram(dir / "pennonix", "--check", area.Path().string());
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  // The slash binds tighter than the plus, so the path is put together first and then joined to
  // the text.
  EXPECT_NE(run.Output.find("Configuration file: " + dir / "PENNONIX.CTL" + "\n"),
            std::string::npos)
      << run.Output;
  EXPECT_NE(run.Output.find("File-area list: none; the area is the current directory\n"),
            std::string::npos)
      << run.Output;
  // No FASTER here, so the line ends after "can be searched" and says nothing of an index.
  EXPECT_NE(run.Output.find("\n  " + area.Path().string() + "/: can be searched\n"),
            std::string::npos)
      << run.Output;
}

// ---- --dry-run ------------------------------------------------------------------

// Every file below the directory with its bytes and its modification time.
std::map<std::string, std::pair<std::string, fs::file_time_type>> Snapshot(const std::string& d) {
  // The path is the key, so two snapshots compare equal whatever order the directory iterator
  // gives.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(d)) {
    // Directories get an entry too, with empty bytes. Their time changes when a name is added or
    // removed in them, so even a file that was made and deleted again leaves a difference.
    const std::string bytes = entry.is_regular_file() ? ReadFile(entry.path()) : "";
    files[entry.path().string()] = {bytes, fs::last_write_time(entry.path())};
  }
  return files;
}

// Two areas with three archives and a third area that does not exist. SetUp builds the tree, and
// DryRun adds the configuration and compares the tree before and after. A test that needs another
// configuration writes it and starts the program itself.
class DryRunTest : public ::testing::Test {
 protected:
  // An ASSERT that fails in SetUp ends it, and GoogleTest then skips the body of the test, so no
  // test works on a half-built tree.
  void SetUp() override {
    d_ = dir_.Path().string();
    fs::create_directories(dir_ / "files/games");
    fs::create_directories(dir_ / "files/tools");
    WriteFile(dir_ / "BANNER.TXT", "banner\r\n");
    WriteFile(dir_ / "payload.txt", "payload\n");
    // B.ZIP and C.ZIP are in no index. Together with A.ZIP they give the counts that the tests
    // expect: two commands in fast mode and three outside it.
    for (const char* name : {"files/games/A.ZIP", "files/games/B.ZIP", "files/tools/C.ZIP"}) {
      ASSERT_EQ(RunZip(d_ + "/" + name, d_, "payload.txt"), 0);
    }
    // A file in the area that no ARC line matches; it may not turn up in the output.
    WriteFile(dir_ / "files/games/README.TXT", "read me\r\n");
    // A.ZIP is done already; the index also names an archive that is gone.
    WriteFile(dir_ / "files/games/FILES.PNX", IndexRecord("A.ZIP") + IndexRecord("GONE.ZIP"));
    // files/none is never created, which makes the one problem of each dry run.
    WriteFile(dir_ / "FILEAREA.CTL", WithDir("DOWNLOAD $D/files/games\r\nDOWNLOAD "
                                             "$D/files/tools\r\nDOWNLOAD $D/files/none\r\n",
                                             d_));
    // An old log, appended to by a run.
    WriteFile(dir_ / "PNX.LOG", "an old line\r\n");
  }

  // `mode` goes between the other lines of the configuration and is either "FASTER\r\n" or empty.
  // The packer first touches the file started, so a command that was really run leaves a mark even
  // if zip itself fails.
  RunResult DryRun(const std::string& mode) {
    WriteFile(dir_ / "PENNONIX.CTL",
              WithDir("BANNERFILE $D/BANNER.TXT\r\nFILEAREACTL $D/FILEAREA.CTL\r\n" + mode +
                          "LOGFILE $D/PNX.LOG\r\nLOGLEVEL 2\r\n"
                          "ARC   ZIP touch $D/started; zip -q -z @NAME@ < @BANNER@\r\n",
                      d_));
    // Has to come after the configuration is written, or that file would count as a change.
    const auto before = Snapshot(d_);
    // Any write would get a later time than the files have.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const RunResult run = RunPennonix("--dry-run " + ShellQuote(dir_ / "PENNONIX.CTL"), d_);
    // Checked in here, so a test that calls DryRun has this proof without asking for it.
    EXPECT_EQ(Snapshot(d_), before) << "the dry run changed a file";
    return run;
  }

  TempDir dir_;
  std::string d_;
};

// A.ZIP is in FILES.PNX and is passed over, and GONE.ZIP is in the index but not on the disk, so
// neither gets a line. B.ZIP and C.ZIP remain.
TEST_F(DryRunTest, FastModeListsOnlyWhatARunWouldStamp) {
  const RunResult run = DryRun("FASTER\r\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  // Ends inside the quotes: the path of the archive and the closing quote are added for each line.
  const std::string command = "touch " + d_ + "/started; zip -q -z '";
  // @NAME@ and @BANNER@ appear as quoted paths, and the output of the command goes to /dev/null.
  // The missing area has a line with "!" and is counted as a problem, not as a command. An
  // unreachable area alone leaves the exit code at 0.
  EXPECT_EQ(run.Output,
            WithDir("$D/files/games/B.ZIP: " + command + "$D/files/games/B.ZIP' < '" + d_ +
                        "/BANNER.TXT' >/dev/null\n"
                        "$D/files/tools/C.ZIP: " +
                        command + "$D/files/tools/C.ZIP' < '" + d_ +
                        "/BANNER.TXT' >/dev/null\n"
                        "! UNGUELTiGES VERZEiCHNiS! [$D/files/none/]\n"
                        "2 commands would run, 1 problem; nothing was started or written.\n",
                    d_));
  // files/tools had no index before, and a real fast run would have begun one here.
  EXPECT_FALSE(fs::exists(dir_ / "files/tools/FILES.PNX"));
  EXPECT_FALSE(fs::exists(dir_ / "files/games/FILES.$$$"));
  EXPECT_FALSE(fs::exists(dir_ / "started"));
}

// Without FASTER the index is not asked, so A.ZIP gets a line although FILES.PNX names it.
TEST_F(DryRunTest, OutsideFastModeEveryArchive) {
  const RunResult run = DryRun("");
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_NE(run.Output.find(d_ + "/files/games/A.ZIP: touch"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("UNGUELTiGES VERZEiCHNiS! [" + d_ + "/files/none/]\n"),
            std::string::npos);
  // The line break in front ties the 3 to the start of the line; without it 13 or 23 would match
  // as well.
  EXPECT_NE(run.Output.find("\n3 commands would run, 1 problem; nothing was started or written.\n"),
            std::string::npos)
      << run.Output;
  EXPECT_FALSE(fs::exists(dir_ / "started"));
}

// A stop is said on standard error, without the screen.
TEST_F(DryRunTest, StopsAreLines) {
  // Written directly because DryRun would put in a banner that exists. The ARC line is needed so
  // that the banner is the one reason to stop.
  WriteFile(dir_ / "PENNONIX.CTL", "BANNERFILE " + d_ + "/NOBANNER.TXT\r\nARC   ZIP true\r\n");
  const RunResult run = RunPennonix("--dry-run " + ShellQuote(dir_ / "PENNONIX.CTL"), d_);
  EXPECT_EQ(run.ExitCode, 1);
  // Standard output stays empty, so a script that reads the list of commands gets no part of one.
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, "pennonix: DER ANGEGEBENE BANNER KONNTE NiCHT GEOEFFNET WERDEN.\n");
}

// ---- --quiet --------------------------------------------------------------------

class QuietTest : public ::testing::Test {
 protected:
  // `packer` is the command of the one ARC line and `extra` holds whole lines that follow it. The
  // area is the directory itself unless `extra` names a list.
  RunResult Run(const std::string& packer, const std::string& extra = "") {
    // Not a real ZIP file. That does not matter here, since the packers of these tests never open
    // it.
    WriteFile(dir_ / "A.ZIP", "archive");
    WriteFile(dir_ / "PENNONIX.CTL", "ARC   ZIP " + packer + "\r\n" + extra);
    return RunPennonix("--quiet " + ShellQuote(dir_ / "PENNONIX.CTL"), dir_.Path().string());
  }
  TempDir dir_;
};

TEST_F(QuietTest, NothingOnACleanRun) {
  // The packer writes a file as proof that it ran, because silence alone would also fit a run that
  // did nothing.
  const RunResult run = Run("echo stamped >" + dir_ / "stamped");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(run.Errors, "");
  EXPECT_EQ(ReadFile(dir_ / "stamped"), "stamped\n");
}

TEST_F(QuietTest, TheFinalScreenWhenAPackerFailed) {
  const RunResult run = Run("sh -c 'exit 12'");
  // A packer that failed does not change the exit code; that takes --strict.
  EXPECT_EQ(run.ExitCode, 0);
  // The screen as a run without --quiet ends: the archive, its count of 0;
  // then the packer's error line.
  ASSERT_EQ(run.Screen.size(), 26u) << run.Output;
  // The name is padded with blanks to 12 characters, the length of a full 8.3 name: 5 for A.ZIP
  // and 7 blanks.
  EXPECT_NE(run.Screen[11].find("[A.ZIP       ]"), std::string::npos) << run.Output;
  EXPECT_NE(run.Screen[12].find("ZIP [    0]"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("ViELEN DANK FUER DAS BENUTZEN VON Pennonix!"), std::string::npos);
}

TEST_F(QuietTest, TheFinalScreenWhenAnAreaCouldNotBeWorked) {
  // gone is never created. The list is written before Run, which writes the configuration that
  // names it and starts the program at once.
  WriteFile(dir_ / "FILEAREA.CTL", "DOWNLOAD " + dir_ / "gone" + "\r\n");
  const RunResult run = Run("true", "FILEAREACTL " + dir_ / "FILEAREA.CTL" + "\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  // 25 rows of the screen and one line for the problem. The ASSERT also guards the row that is
  // read next.
  ASSERT_EQ(run.Screen.size(), 26u) << run.Output;
  EXPECT_NE(run.Screen[12].find(dir_ / "gone/"), std::string::npos) << run.Output;
}

TEST_F(QuietTest, TheFinalScreenWhenTheLogCannotBeCreated) {
  // The directory nodir does not exist, so the log cannot be created, while the packer still runs.
  const RunResult run = Run("true", "LOGFILE " + dir_ / "nodir/PNX.LOG" + "\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Screen.size(), 26u) << run.Output;
}

// A quiet run with a problem prints, after its screen, the line of each
// problem as a level-1 log has it, whether or not a log is kept; a name's
// control bytes arrive as their glyphs.
struct QuietProblemCase {
  const char* Name;
  // May have a directory in front, which Run creates: "FILES.PNX/A.ZIP" makes FILES.PNX a
  // directory, so that a fast run cannot write its index there.
  std::string Archive;             // the archive in the area (the current directory)
  std::string Config;              // the whole configuration; "$D" stands for the area
  // Either a variable setting, as in "COMSPEC=$D/nointerpreter", or a command that starts the
  // program for us, as in "flock $D", which holds a lock on the area meanwhile.
  std::string Env;                 // put in front of the program, "$D" as above
  std::vector<std::string> Lines;  // printed after the screen, "$D" as above
  // Last in the struct with a default, so a row that leaves it out is expected in the log. The
  // rows with false have their line printed, but no log gets it.
  bool Logged = true;              // a level-1 log gets the same lines; else none
};

void PrintTo(const QuietProblemCase& problem, std::ostream* out) {
  *out << problem.Name;
}

// Each problem is run through three tests: quiet, quiet with a level-1 log, and with --strict. Run
// builds the same directory for all of them and differs by the lines added to the configuration
// and by the options.
class QuietProblemTest : public ::testing::TestWithParam<QuietProblemCase> {
 protected:
  // Runs the case with the configuration and `logLines` after it.
  RunResult Run(const std::string& logLines, const std::string& options = "--quiet") {
    const std::string d = dir_.Path().string();
    // For a plain "A.ZIP" the parent is the temporary directory, which exists already; that is no
    // error.
    fs::create_directories(fs::path(dir_ / GetParam().Archive).parent_path());
    WriteFile(dir_ / GetParam().Archive, "archive");
    // No error if it is there from an earlier call, which matters because StrictEndsWithTwo calls
    // Run twice in one directory.
    fs::create_directory(dir_ / "empty");
    WriteFile(dir_ / "GONE.CTL", WithDir("DOWNLOAD $D/gone\r\n", d));
    std::string list;
    // 501 lines, one over the limit. They all name the same directory, since repeated areas are
    // counted one by one, and it holds no archive, so no packer adds a problem of its own.
    for (int i = 0; i < 501; ++i) list += "DOWNLOAD $D/empty\r\n";
    WriteFile(dir_ / "FILEAREA.CTL", WithDir(list, d));
    // Both lists are written for every case; the configuration decides which of them, if any, is
    // read.
    WriteFile(dir_ / "PENNONIX.CTL", WithDir(GetParam().Config + logLines, d));
    return RunPennonix(options + " " + ShellQuote(dir_ / "PENNONIX.CTL"), d,
                       WithDir(GetParam().Env, d));
  }
  // The printed lines after the 25 of the screen.
  static std::vector<std::string> After(const RunResult& run) {
    // The min keeps the first iterator within the vector: output shorter than a screen gives an
    // empty list instead of undefined behaviour.
    return {run.Screen.begin() + std::min<size_t>(run.Screen.size(), 25), run.Screen.end()};
  }
  // Filled in at run time because the temporary directory differs from test to test.
  std::vector<std::string> Expected() {
    std::vector<std::string> lines;
    for (const std::string& line : GetParam().Lines)
      lines.push_back(WithDir(line, dir_.Path().string()));
    return lines;
  }
  TempDir dir_;
};

TEST_P(QuietProblemTest, PrintsTheProblemsAfterTheScreen) {
  const RunResult run = Run("");
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  ASSERT_GE(run.Screen.size(), 25u) << run.Output;
  EXPECT_NE(run.Screen[17].find("ViELEN DANK FUER DAS BENUTZEN VON Pennonix!"), std::string::npos)
      << run.Output;
  // Compares the whole list, so an extra line, a missing one or a wrong order fails, not just a
  // wrong text.
  EXPECT_EQ(After(run), Expected()) << run.Output;
  // No escape byte at all may be printed, neither from the name of an archive nor from the drawing
  // of the screen.
  EXPECT_EQ(run.Output.find('\x1B'), std::string::npos);
  EXPECT_EQ(run.Errors, "");
}

TEST_P(QuietProblemTest, TheSameLinesAsALevelOneLog) {
  // A case with a log of its own gets the level only.
  const bool ownLog = GetParam().Config.find("LOGFILE") != std::string::npos;
  // LOGLEVEL comes last because a level read before there is a log path does not count as given.
  const RunResult run = Run(std::string(ownLog ? "" : "LOGFILE $D/PNX.LOG\r\n") + "LOGLEVEL 1\r\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_EQ(After(run), Expected()) << run.Output;
  std::string log;
  // The printed lines are expected either way; Logged decides about the log alone. Its lines end
  // in CR and LF.
  if (GetParam().Logged) {
    for (const std::string& line : Expected()) log += line + "\r\n";
  }
  // The log has the name's control bytes as "?".
  for (size_t at; (at = log.find("\xE2\x86\x90")) != std::string::npos;) log.replace(at, 3, "?");
  // A missing log counts as an empty one, so the cases with Logged false pass whether or not the
  // file was made.
  EXPECT_EQ(fs::exists(dir_ / "PNX.LOG") ? ReadFile(dir_ / "PNX.LOG") : "", log);
}

// --strict: the same run ends with 2, quiet or not, and prints the same.
TEST_P(QuietProblemTest, StrictEndsWithTwo) {
  const RunResult quiet = Run("", "--quiet --strict");
  EXPECT_EQ(quiet.ExitCode, 2) << quiet.Errors;
  EXPECT_EQ(After(quiet), Expected()) << quiet.Output;
  // The second run finds the files of the first. Run writes the archive and the control files
  // again, so both start from the same contents.
  const RunResult shown = Run("", "--strict");
  EXPECT_EQ(shown.ExitCode, 2) << shown.Errors;
  // Without --quiet the output ends with the 25 rows of the screen; the lines of the problems do
  // not follow it.
  ASSERT_EQ(shown.Screen.size(), 25u) << shown.Output;
  EXPECT_NE(shown.Screen[17].find("ViELEN DANK FUER DAS BENUTZEN VON Pennonix!"), std::string::npos)
      << shown.Output;
}

// The number in a line tells where it failed: "PACKER ERROR (#12)" carries the exit code of "exit
// 12", while "DOS ERROR (#2)" comes from an interpreter that does not exist. The archive holds the
// text "archive", which =ZIPCOMMENT refuses as a ZIP file. In the last case two ARC lines match
// the same name and both run: false ends with 1, then test succeeds and "exit 3" gives 3. The
// three bytes E2 86 90 are the UTF-8 form of the arrow that stands for ESC.
INSTANTIATE_TEST_SUITE_P(
    Problems, QuietProblemTest,
    ::testing::Values(QuietProblemCase{"PackerFailed",
                                       "A.ZIP",
                                       "ARC   ZIP sh -c 'exit 12'\r\n",
                                       "",
                                       {"PACKER ERROR (#12): sh -c 'exit 12'"}},
                      QuietProblemCase{"InterpreterCannotStart",
                                       "A.ZIP",
                                       "ARC   ZIP true @NAME@\r\n",
                                       "COMSPEC=$D/nointerpreter",
                                       {"DOS ERROR (#2): true '$D/A.ZIP'"}},
                      QuietProblemCase{"NotAZipArchive",
                                       "A.ZIP",
                                       "ARC   ZIP =ZIPCOMMENT\r\n",
                                       "",
                                       {"ZIP ERROR (#1): =ZIPCOMMENT $D/A.ZIP"}},
                      QuietProblemCase{"AreaThatIsGone",
                                       "A.ZIP",
                                       "ARC   ZIP true\r\nFILEAREACTL $D/GONE.CTL\r\n",
                                       "",
                                       {"UNGUELTiGES VERZEiCHNiS! [$D/gone/]"}},
                      QuietProblemCase{"AreaHeldByAnotherRun",
                                       "A.ZIP",
                                       "ARC   ZIP true\r\n",
                                       "flock $D",
                                       {"! VERZEiCHNiS iN ARBEiT! [$D/]"}},
                      QuietProblemCase{"IndexThatCannotBeWritten",
                                       "FILES.PNX/A.ZIP",
                                       "ARC   ZIP true\r\nFASTER\r\n",
                                       "",
                                       {"! UNGUELTiGES VERZEiCHNiS! [$D/]"}},
                      QuietProblemCase{"LogThatCannotBeCreated",
                                       "A.ZIP",
                                       "ARC   ZIP true\r\nLOGFILE $D/nodir/PNX.LOG\r\n",
                                       "",
                                       {"CANNOT CREATE LOGFiLE!!! [$D/nodir/PNX.LOG]"},
                                       false},
                      QuietProblemCase{"MoreThan500Areas",
                                       "A.ZIP",
                                       "ARC   ZIP true\r\nFILEAREACTL $D/FILEAREA.CTL\r\n",
                                       "",
                                       {"ES WERDEN NUR DiE ERSTEN 500 VERZEiCHNiSSE BEARBEiTET. "
                                        "[$D/FILEAREA.CTL]"},
                                       false},
                      // Two problems in the order of the run, and a name that would act on
                      // a terminal: ESC shows as its glyph.
                      QuietProblemCase{
                          "NameWithAnEscape",
                          "\x1B[2J.ZIP",
                          "ARC   ZIP false @NAME@\r\nARC   ZIP test -n @NAME@ && exit 3\r\n",
                          "",
                          {"PACKER ERROR (#1): false '$D/\xE2\x86\x90[2J.ZIP'",
                           "PACKER ERROR (#3): test -n '$D/\xE2\x86\x90[2J.ZIP' && exit 3"}}),
    [](const auto& param) { return std::string(param.param.Name); });

// A stop ends with exit code 1: its screen is printed.
TEST_F(QuietTest, TheFinalScreenAfterAStop) {
  // Written here because Run puts an ARC line into every configuration, and the missing one is the
  // reason to stop.
  WriteFile(dir_ / "PENNONIX.CTL", "FASTER\r\n");
  const RunResult run =
      RunPennonix("--quiet " + ShellQuote(dir_ / "PENNONIX.CTL"), dir_.Path().string());
  EXPECT_EQ(run.ExitCode, 1);
  // Just the screen: a stop has its message in row 1 and adds no line after row 25.
  ASSERT_EQ(run.Screen.size(), 25u) << run.Output;
  EXPECT_NE(run.Screen[1].find("ES WURDEN KEiNE PACKER"), std::string::npos) << run.Output;
}

}  // namespace

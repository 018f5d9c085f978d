// End-to-end tests of =ZIPCOMMENT and KEEPDATE: the built program stamps
// real archives made by Info-ZIP's zip in place, checked with unzip, 7-Zip
// and Python's zipfile; damaged archives and planted links are left alone,
// and dates are kept.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program on real archives in a temporary file area and judges it by its screen,
// log, exit code and the bytes left on disk. A typical test makes archives with Zip, passes a
// configuration to Run, then reads the archives back with outside tools. The helpers add the log
// settings and pick the ZIP counter off the screen. Where access times matter, they are set last
// before the run and compared before anything reads the archives again.
const std::string kBanner = "Downloaded from THE TEST BOARD\nCall +49 000 000000\n";
// The banner as it must stand in the archive: each bare LF of kBanner becomes CR LF, so its 51
// bytes turn into 53.
const std::string kComment = "Downloaded from THE TEST BOARD\r\nCall +49 000 000000\r\n";

class ZipCommentRunTest : public DiskBoardTest {
 protected:
  ZipCommentRunTest() : DiskBoardTest(kBanner) {}
  void SetUp() override {
    DiskBoardTest::SetUp();
    WriteFile(root_ / "payload.txt", std::string(5000, 'p') + "\n");
  }

  std::string Log() const { return ReadFile(root_ / "RUN.LOG"); }
};

// $LOG is a placeholder that WithLog fills in; level 2 also logs the archives that were stamped,
// which most tests here look for.
const char* const kLogged = "LOGFILE $LOG\r\nLOGLEVEL 2 new\r\n";

// Appends the log settings and puts the path in place of the four characters $LOG. The first match
// is replaced, so the configuration passed in must not contain $LOG itself.
std::string WithLog(const std::string& config, const std::string& log) {
  std::string text = config + kLogged;
  text.replace(text.find("$LOG"), 4, log);
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Cuts screen row 12 from "ZIP [" to its end, so the expected texts include the frame character on
// the right. A screen of 12 rows or fewer gives an empty string; a longer one must have "ZIP [" in
// that row, because substr throws when find returns npos.
std::string Counter(const RunResult& run) {
  return run.Screen.size() > 12 ? run.Screen[12].substr(run.Screen[12].find("ZIP [")) : "";
}

TEST_F(ZipCommentRunTest, StampsWholeArchivesAndReportsTheOthers) {
  // Four archives that must be stamped: deflated, stored with a 501-byte comment that has to
  // shrink to 53, ZIP64, and one whose name would create PWNED if a shell ever expanded it.
  const std::string good[] = {
      Zip("DEFLATED.ZIP", "-9"),
      Zip("STORED.ZIP", "-0", std::string(500, 'o') + "\n"),
      Zip("ZIP64.ZIP", "-fz", "old\n"),
      Zip("$(touch PWNED).ZIP"),
  };
  // Cutting 3 bytes leaves the end record announcing more comment than the file holds, which is
  // error #3 below. Bytes after the comment give #2, and a file without any ZIP structure gives
  // #1.
  const std::string cut = Zip("CUT.ZIP", "", "a comment\n");
  fs::resize_file(cut, fs::file_size(cut) - 3);
  const std::string appended = Zip("APPENDED.ZIP");
  WriteFile(appended, ReadFile(appended) + "trailing bytes");
  const std::string text = Files() + "/TEXT.ZIP";
  WriteFile(text, "not an archive\r\n");
  const std::string damaged[] = {cut, appended, text};
  // Taken after the damage is done, so the comparison after the run shows that the program wrote
  // nothing to these three.
  std::string before[3];
  for (int i = 0; i < 3; ++i) before[i] = ReadFile(damaged[i]);

  const RunResult run = Run(WithLog("FASTER\r\nARC   ZIP =ZIPCOMMENT\r\n", root_ / "RUN.LOG"));
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  EXPECT_EQ(Counter(run), "ZIP [    4] ║");
  for (const std::string& path : good) {
    const ZipReaders read = ReadZip(path);
    EXPECT_EQ(read.UnzipTest, 0) << path;
    EXPECT_EQ(read.Unzipped, AsUnzipShows(kComment)) << path;
    EXPECT_EQ(read.SevenZip, 0) << path;
    EXPECT_EQ(read.Python, "True " + HexBytes(kComment) + "\n") << path;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadFile(damaged[i]), before[i]) << damaged[i];
  // The command in the name would run in the program's working directory, so both likely places
  // are searched for its file.
  EXPECT_FALSE(fs::exists(Files() + "/PWNED"));
  EXPECT_FALSE(fs::exists(root_ / "PWNED"));

  const std::string log = Log();
  for (const char* name : {"DEFLATED.ZIP", "STORED.ZIP", "ZIP64.ZIP", "$(touch PWNED).ZIP"}) {
    EXPECT_TRUE(Contains(log, std::string("  CHANGED AND iNDEXED ") + name + "\r\n")) << log;
  }
  EXPECT_TRUE(Contains(log, "ZIP ERROR (#3): =ZIPCOMMENT " + cut + "\r\n")) << log;
  EXPECT_TRUE(Contains(log, "ZIP ERROR (#2): =ZIPCOMMENT " + appended + "\r\n")) << log;
  EXPECT_TRUE(Contains(log, "ZIP ERROR (#1): =ZIPCOMMENT " + text + "\r\n")) << log;
  const std::string index = ReadFile(Files() + "/FILES.PNX");
  EXPECT_FALSE(Contains(index, "CUT.ZIP"));
  EXPECT_FALSE(Contains(index, "APPENDED.ZIP"));
  EXPECT_FALSE(Contains(index, "TEXT.ZIP"));
  EXPECT_TRUE(Contains(index, IndexRecord("DEFLATED.ZIP")));

  // Outside fast mode the stamped archives come again, and are not written.
  const auto old = fs::last_write_time(good[0]) - std::chrono::hours(24 * 365);
  // Dates a year back make any write visible, since a write would set the modification time to
  // now. The counter still shows 4: an archive that already carries the banner counts as done.
  for (const std::string& path : good) fs::last_write_time(path, old);
  const std::string stamped = ReadFile(good[0]);
  const RunResult again = Run(WithLog("ARC   ZIP =ZIPCOMMENT\r\n", root_ / "RUN.LOG"));
  EXPECT_EQ(Counter(again), "ZIP [    4] ║");
  for (const std::string& path : good) EXPECT_EQ(fs::last_write_time(path), old) << path;
  EXPECT_EQ(ReadFile(good[0]), stamped);
  EXPECT_TRUE(Contains(Log(), "  CHANGED BANNER AT DEFLATED.ZIP\r\n"));
  EXPECT_TRUE(Contains(Log(), "ZIP ERROR (#3): =ZIPCOMMENT " + cut + "\r\n"));
}

// A run killed between the comment and its length left the old length and
// the new comment after it: the next run with the same banner writes the
// length. The same with one byte of the comment changed is left alone.
TEST_F(ZipCommentRunTest, AStampKilledBeforeItsLengthIsFinishedByTheNextRun) {
  const std::string killed = Zip("KILLED.ZIP", "-9", "old\n");
  const std::string near = Zip("NEAR.ZIP", "-9", "old\n");
  const std::string zip = ReadFile(killed);
  // The fixed part of a ZIP end record is 22 bytes and the comment follows it, so this is the
  // offset of the comment's first byte.
  const size_t comment = zip.rfind("PK\x05\x06") + 22;
  // The old comment must be shorter than the new one; otherwise the old length would not leave
  // part of the new comment lying behind it.
  ASSERT_LT(zip.size() - comment, kComment.size());
  WriteFile(killed, zip.substr(0, comment) + kComment);
  std::string other = kComment;
  // Flips the lowest bit of the blank after "Downloaded", making it an exclamation mark. NEAR.ZIP
  // also gets the bytes of KILLED.ZIP up to the comment, so this one byte is all that separates
  // the two files.
  other[10] ^= 1;
  WriteFile(near, zip.substr(0, comment) + other);
  const std::string nearBefore = ReadFile(near);
  EXPECT_EQ(ReadZip(killed).UnzipTest, 0);

  const RunResult run = Run(WithLog("ARC   ZIP =ZIPCOMMENT\r\n", root_ / "RUN.LOG"));
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  EXPECT_EQ(Counter(run), "ZIP [    1] ║");
  const ZipReaders read = ReadZip(killed);
  EXPECT_EQ(read.UnzipTest, 0);
  EXPECT_EQ(read.Unzipped, AsUnzipShows(kComment));
  EXPECT_EQ(read.Python, "True " + HexBytes(kComment) + "\n");
  // Only the length was missing, so the file must not grow: a comment appended a second time would
  // show here.
  EXPECT_EQ(ReadFile(killed).size(), comment + kComment.size());
  EXPECT_EQ(ReadFile(near), nearBefore);
  EXPECT_TRUE(Contains(Log(), "  CHANGED BANNER AT KILLED.ZIP\r\n")) << Log();
  EXPECT_TRUE(Contains(Log(), "ZIP ERROR (#2): =ZIPCOMMENT " + near + "\r\n")) << Log();
}

// At log level 1 only the errors are logged.
TEST_F(ZipCommentRunTest, LevelOneLogsTheErrorsOnly) {
  Zip("GOOD.ZIP");
  // Just the signature of an end record with none of its fields, reported as #3 like an archive
  // that was cut off.
  WriteFile(Files() + "/BAD.ZIP", "PK\x05\x06");
  const RunResult run =
      Run("ARC   ZIP =ZIPCOMMENT\r\nLOGFILE " + root_ / "RUN.LOG" + "\r\nLOGLEVEL 1 new\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  // Compares the whole log, so a header, a footer or a line for GOOD.ZIP would fail the test too.
  EXPECT_EQ(Log(), "ZIP ERROR (#3): =ZIPCOMMENT " + Files() + "/BAD.ZIP\r\n");
  EXPECT_EQ(Counter(run), "ZIP [    1] ║");
}

// A link planted by another user, to root's archive outside the area, is not
// followed (root only: the test gives the link away).
TEST_F(ZipCommentRunTest, LinkOfAnotherUserToRootsArchiveIsLeftAlone) {
  if (RunShell("test \"$(id -u)\" = 0") != 0) GTEST_SKIP() << "needs root";
  const std::string victim = root_ / "VICTIM.ZIP";
  // Moves the archive out of the file area, which leaves the link as the only ZIP name the search
  // can meet there.
  fs::rename(Zip("VICTIM.ZIP"), victim);
  const std::string before = ReadFile(victim);
  const std::string link = Files() + "/LINK.ZIP";
  fs::create_symlink(victim, link);
  // The -h option changes the owner of the link itself; without it chown would follow the link and
  // give away the victim.
  ASSERT_EQ(RunShell("chown -h 65534:65534 " + ShellQuote(link)), 0);
  const RunResult run = Run(WithLog("ARC   ZIP =ZIPCOMMENT\r\nKEEPDATE\r\n", root_ / "RUN.LOG"));
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ReadFile(victim), before);
  // The search does not even report a link of another owner.
  EXPECT_FALSE(Contains(Log(), "LINK.ZIP")) << Log();
  EXPECT_EQ(Counter(run), "ZIP [    0] ║");
}

// The modification and access times as "mtime atime", in seconds.
std::string Times(const std::string& path) {
  std::string times;
  RunShell("stat -c '%Y %X' " + ShellQuote(path), &times);
  return times;
}

TEST_F(ZipCommentRunTest, KeepDateGivesEveryStampedArchiveItsTimesBack) {
  // Has the form that Times returns, including the newline that stat prints.
  const std::string kept = "981173106 1012608000\n";  // 2001 and 2002
  const struct {
    const char* What;
    std::string Config;
    bool Kept;
    bool StampedBefore = false;  // a first run has given it the banner
  } cases[] = {
      {"zip -z with KEEPDATE", "ARC   ZIP zip -q -z @NAME@ < @BANNER@\r\nKEEPDATE\r\n", true},
      {"zip -z without KEEPDATE", "ARC   ZIP zip -q -z @NAME@ < @BANNER@\r\n", false},
      {"=ZIPCOMMENT with KEEPDATE", "KEEPDATE\r\nARC   ZIP =ZIPCOMMENT\r\n", true},
      {"=ZIPCOMMENT without KEEPDATE", "ARC   ZIP =ZIPCOMMENT\r\n", false},
      // Read, not written: reading must not touch the access time either.
      {"=ZIPCOMMENT on an archive stamped already", "KEEPDATE\r\nARC   ZIP =ZIPCOMMENT\r\n", true,
       true},
      {"a packer that fails", "KEEPDATE\r\nARC   ZIP touch @NAME@; exit 3\r\n", false},
  };
  for (const auto& c : cases) {
    const std::string path = Zip("A.ZIP", "", "old\n");
    if (c.StampedBefore) {
      ASSERT_EQ(Run(c.Config).ExitCode, 0) << c.What;
    }
    RunShell("touch -m -d @981173106 " + ShellQuote(path) + " && touch -a -d @1012608000 " +
             ShellQuote(path));
    ASSERT_EQ(Times(path), kept);
    const RunResult run = Run(c.Config);
    EXPECT_EQ(run.ExitCode, 0) << c.What;
    EXPECT_EQ(Times(path) == kept, c.Kept) << c.What << ": " << Times(path);
    // The archive is read only after its times were compared, as reading may move the access time.
    // The failing packer never writes a comment and is recognised by the word "fails" in its
    // label, so keep that word there.
    if (!Contains(c.What, "fails")) {
      EXPECT_EQ(ReadZip(path).Unzipped, AsUnzipShows(kComment)) << c.What;
    }
    fs::remove(path);
  }
}

TEST_F(ZipCommentRunTest, BannersAtTheEdges) {
  const struct {
    const char* What;
    std::string Banner;  // empty: no BANNERFILE line at all
    std::string Comment;
  } cases[] = {
      {"65,535 bytes", std::string(65535, 'b'), std::string(65535, 'b')},
      {"the signature after a Ctrl-Z", "Board\r\n\x1APK\x05\x06", "Board\r\n"},
      {"a line holding only a dot", "one\n.\ntwo\n", "one\r\n.\r\ntwo\r\n"},
      {"CR LF stays", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"no banner: the null device", "", ""},
  };
  for (const auto& c : cases) {
    const std::string path = Zip("A.ZIP", "", "an older comment\n");
    std::string config = "ARC   ZIP =ZIPCOMMENT\r\n";
    // The control file is built here in full so that the last case can go without a BANNERFILE
    // line; its older comment must then be replaced by an empty one.
    if (!c.Banner.empty()) {
      WriteFile(root_ / "EDGE.TXT", c.Banner);
      config = "BANNERFILE " + root_ / "EDGE.TXT" + "\r\n" + config;
    }
    WriteFile(root_ / "EDGE.CTL", config);
    const RunResult run = RunPennonix(ShellQuote(root_ / "EDGE.CTL"), Files());
    EXPECT_EQ(run.ExitCode, 0) << c.What << run.Output;
    const ZipReaders read = ReadZip(path);
    EXPECT_EQ(read.UnzipTest, 0) << c.What;
    EXPECT_EQ(read.Python, "True " + HexBytes(c.Comment) + "\n") << c.What;
    fs::remove(path);
  }
}

// Only =ZIPCOMMENT needs a banner that can be a comment.
TEST_F(ZipCommentRunTest, OutsidePackersTakeAnyBanner) {
  // Unfit as a ZIP comment twice over: 70,004 bytes exceed 65,535, and it contains the end
  // record's signature.
  WriteFile(root_ / "BANNER.TXT", std::string(70000, 'x') + "PK\x05\x06");
  Zip("A.ZIP");
  const RunResult run = Run("ARC   ZIP true @NAME@ @BANNER@\r\n");
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_EQ(Counter(run), "ZIP [    1] ║");
}

// With anything after it, the word is a command for the interpreter, which
// has no such program.
TEST_F(ZipCommentRunTest, TheWordWithMoreIsAnOutsideCommand) {
  const std::string path = Zip("A.ZIP", "", "old\n");
  const std::string before = ReadFile(path);
  const RunResult run = Run(WithLog("ARC   ZIP =ZIPCOMMENT @NAME@\r\n", root_ / "RUN.LOG"));
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ReadFile(path), before);
  // 127 is the shell's exit status for a command it cannot find. The logged command shows @NAME@
  // already replaced by the quoted path.
  EXPECT_TRUE(Contains(Log(), "PACKER ERROR (#127): =ZIPCOMMENT '" + path + "'\r\n")) << Log();
}

// --check names the built-in packer and what KEEPDATE does.
TEST_F(ZipCommentRunTest, CheckShowsTheBuiltInPackerAndTheDates) {
  // The word is in lower case here: it must still select the built-in packer, and is shown as it
  // was written.
  WriteFile(root_ / "PENNONIX.CTL", "BANNERFILE " + root_ / "BANNER.TXT" +
                                        "\r\nKEEPDATE\r\nARC   ZIP =zipcomment\r\n"
                                        "ARC   ARJ arj c @NAME@ -z@BANNER@ -y\r\n");
  const RunResult run = RunPennonix("--check " + ShellQuote(root_ / "PENNONIX.CTL"), Files());
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  EXPECT_TRUE(Contains(run.Output,
                       "\nDates: kept (KEEPDATE): archives get back their times "
                       "after a packer that succeeded\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output,
                       "\n  1. \"ZIP\" =zipcomment (built in: the banner becomes the "
                       "ZIP comment in place, no process is started)\n"
                       "  2. \"ARJ\" arj c @NAME@ -z@BANNER@ -y\n"))
      << run.Output;
}

// --dry-run examines each archive as a run would, and writes nothing.
TEST_F(ZipCommentRunTest, DryRunSaysWhatZipCommentWouldDo) {
  const std::string fresh = Zip("FRESH.ZIP", "-9", "old\n");
  const std::string done = Zip("DONE.ZIP");
  ASSERT_EQ(Run("ARC   ZIP =ZIPCOMMENT\r\n").ExitCode, 0);  // stamps both
  // Gives FRESH.ZIP its old comment back, so that one archive needs the banner while DONE.ZIP
  // keeps it.
  Zip("FRESH.ZIP", "-9", "old\n");
  const std::string cut = Zip("CUT.ZIP");
  fs::resize_file(cut, fs::file_size(cut) - 1);
  WriteFile(root_ / "PENNONIX.CTL",
            "BANNERFILE " + root_ / "BANNER.TXT" + "\r\nFASTER\r\nARC   ZIP =ZIPCOMMENT\r\n");
  const std::string before =
      DescribeTree(root_.Path().string()) + ReadFile(fresh) + ReadFile(done) + ReadFile(cut);
  // Old access times, which a read would move on.
  for (const std::string& path : {fresh, done}) {
    // Must follow the ReadFile calls above, which could move the access times themselves.
    RunShell("touch -a -d @1012608000 " + ShellQuote(path));
  }
  const std::string times = Times(fresh) + Times(done);
  const auto date = fs::last_write_time(fresh);
  const RunResult run = RunPennonix("--dry-run " + ShellQuote(root_ / "PENNONIX.CTL"), Files());
  EXPECT_EQ(Times(fresh) + Times(done), times);
  EXPECT_EQ(run.ExitCode, 0) << run.Errors;
  EXPECT_TRUE(Contains(run.Output, fresh + ": =ZIPCOMMENT, the banner would become its comment\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, done + ": =ZIPCOMMENT, its comment is the banner already: "
                                          "nothing would be written\n"))
      << run.Output;
  EXPECT_TRUE(Contains(run.Output, "ZIP ERROR (#3): =ZIPCOMMENT " + cut + "\n")) << run.Output;
  // FRESH.ZIP is the one archive to stamp and CUT.ZIP the one problem; DONE.ZIP adds to neither
  // number.
  EXPECT_TRUE(Contains(run.Output,
                       "0 commands would run, 1 archive would be stamped in place, 1 "
                       "problem; nothing was started or written.\n"))
      << run.Output;
  EXPECT_EQ(DescribeTree(root_.Path().string()) + ReadFile(fresh) + ReadFile(done) + ReadFile(cut),
            before);
  EXPECT_EQ(fs::last_write_time(fresh), date);
  // FASTER would make a real run write this index. The earlier run had no FASTER, so a file found
  // here could only come from the dry run.
  EXPECT_FALSE(fs::exists(Files() + "/FILES.PNX"));
}

}  // namespace

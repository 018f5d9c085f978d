// =ZIPCOMMENT and KEEPDATE on the host held in memory: a failure injected
// into each step of a stamp leaves the archive as it was, the dates kept or
// not, and Esc between two archives.
#include <gtest/gtest.h>

#include "tests/expected.h"
#include "tests/memory/memoryrun.h"

namespace {

// An archive without members as Info-ZIP's zip leaves it, with a comment.
std::string EmptyZip(const std::string& comment) {
  std::string zip("PK\x05\x06", 4);
  zip += std::string(16, '\0');
  zip += static_cast<char>(comment.size() & 0xFF);
  zip += static_cast<char>(comment.size() >> 8);
  return zip + comment;
}

const std::string kComment = "banner\r\n";  // the board's banner, already CR LF

class ZipCommentMemoryTest : public BoardTest {
 protected:
  std::string Log() const { return FileBytes("/bbs/RUN.LOG"); }
};

const char* const kLoggedZipComment =
    "ARC   ZIP =ZIPCOMMENT\r\nFASTER\r\nLOGFILE /bbs/RUN.LOG\r\nLOGLEVEL 1 new\r\n";

// A failure in the first step, during the pass, leaves the archive as it
// was. A later step (or a flush) fails at the end of the directory: the
// archive is whole, its stamp is neither counted nor indexed, and the next
// run finishes it.
TEST_F(ZipCommentMemoryTest, AFailedStepLeavesTheArchiveWholeAndUnrecorded) {
  const std::string shorter = EmptyZip("old");
  const std::string longer = EmptyZip("an older and much longer comment\r\n");
  const std::string same = EmptyZip("BANNER\r\n");
  // A stamp cut short before it wrote the length: the old length, the
  // banner after it.
  const std::string unfinished = shorter.substr(0, 22) + kComment;
  const struct {
    const char* What;
    std::string Archive;
    std::string Path;  // where the failure is injected
    MemoryCall Call;
    int Nth;
    int Code;
    bool AsItWas;  // else whole, with a comment the next run finishes
  } cases[] = {
      // The one open of the first step, which takes its state too.
      {"opening", shorter, "/files/A.ZIP", MemoryCall::Open, 1, 5, true},
      {"opening for the second step", shorter, "/files/A.ZIP", MemoryCall::Open, 2, 5, false},
      {"reading the end", shorter, "/files/A.ZIP", MemoryCall::Read, 1, 162, true},
      {"the end of a longer comment", shorter, "/files/A.ZIP", MemoryCall::Write, 1, 101, true},
      // Taken back to the old comment, without the bytes after it.
      {"the length after a longer comment", shorter, "/files/A.ZIP", MemoryCall::Write, 2, 101,
       true},
      {"the old end of a shorter comment", longer, "/files/A.ZIP", MemoryCall::Write, 1, 101, true},
      {"a shorter comment with its length", longer, "/files/A.ZIP", MemoryCall::Write, 2, 101,
       false},
      {"the cut after a shorter comment", longer, "/files/A.ZIP", MemoryCall::Truncate, 1, 150,
       false},
      {"a comment of the same length", same, "/files/A.ZIP", MemoryCall::Write, 1, 101, true},
      {"the flush", shorter, "/files", MemoryCall::Flush, 1, 162, false},
      {"the flush after a shorter comment", longer, "/files", MemoryCall::Flush, 2, 162, false},
      {"the length of an unfinished stamp", unfinished, "/files/A.ZIP", MemoryCall::Write, 2, 101,
       false},
      {"the flush after an unfinished stamp", unfinished, "/files", MemoryCall::Flush, 1, 162,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string before = c.Archive;
    PutFile("/files/A.ZIP", before);
    MemoryHost.Faults = {{c.Path, c.Call, c.Nth, c.Code}};
    const MemoryRunResult run = Run(kLoggedZipComment);
    EXPECT_EQ(run.ExitCode, 0);
    if (c.AsItWas) {
      EXPECT_EQ(FileBytes("/files/A.ZIP"), before);
    }
    EXPECT_EQ(Log(), "DOS ERROR (#" + std::to_string(c.Code) + "): =ZIPCOMMENT /files/A.ZIP\r\n");
    EXPECT_EQ(ScreenText(73, 13, 5), "    0");
    EXPECT_EQ(FileBytes("/files/FILES.PNX"), "");

    // Without the failure, the next run stamps it.
    MemoryHost.Faults.clear();
    Run(kLoggedZipComment);
    EXPECT_EQ(FileBytes("/files/A.ZIP"), EmptyZip(kComment));
    EXPECT_EQ(FileBytes("/files/FILES.PNX"), IndexRecord("A.ZIP"));
    EXPECT_EQ(Log(), "");
    DosErase("/files/FILES.PNX");
  }
}

// What reaches the disk, in order: each step of every stamp of a directory,
// KEEPDATE's times after it, one flush of the directory between two steps,
// and the index only after the last flush, written, flushed, renamed, and
// its directory flushed.
TEST_F(ZipCommentMemoryTest, ADirectoryIsFlushedOnceBetweenTwoStepsAndBeforeItsIndex) {
  PutFile("/files/A.ZIP", EmptyZip(""));
  PutFile("/files/B.ZIP", EmptyZip("a longer comment than the banner\r\n"));
  MemoryHost.Journal.clear();
  Run("ARC   ZIP =ZIPCOMMENT\r\nFASTER\r\nKEEPDATE\r\n");
  std::vector<std::string> journal;
  for (const std::string& entry : MemoryHost.Journal) {
    if (entry.find(" /files") != std::string::npos) journal.push_back(entry);
  }
  const std::vector<std::string> expected = {
      "make /files/FILES.PNX",
      // A: the banner after the empty comment; B: its old comment's end NULs.
      "write /files/A.ZIP", "times /files/A.ZIP", "write /files/B.ZIP", "times /files/B.ZIP",
      "flush area /files",
      // A: the length; B: the length and the banner.
      "write /files/A.ZIP", "times /files/A.ZIP", "write /files/B.ZIP", "times /files/B.ZIP",
      "flush area /files",
      // B: the cut after the banner.
      "truncate /files/B.ZIP", "times /files/B.ZIP", "flush area /files",
      // The index.
      "make /files/FILES.$$$", "write /files/FILES.$$$", "write /files/FILES.$$$",
      "make /files/FILES.PN$", "write /files/FILES.PN$", "flush /files/FILES.PN$",
      "rename /files/FILES.PN$ /files/FILES.PNX", "erase /files/FILES.$$$",
      "flush directory /files"};
  EXPECT_EQ(journal, expected);
  EXPECT_EQ(FileBytes("/files/A.ZIP"), EmptyZip(kComment));
  EXPECT_EQ(FileBytes("/files/B.ZIP"), EmptyZip(kComment));
}

TEST_F(ZipCommentMemoryTest, KeepDateAfterEverySuccessfulPacker) {
  DosFileState old;
  old.Modified = 981173106000000000;   // 2001
  old.Accessed = 1012608000000000000;  // 2002
  const struct {
    const char* What;
    std::string Config;
    std::string Comment;  // of the archive before the run
    int Status;           // of an outside packer
    bool Kept;
  } cases[] = {
      {"outside packer, KEEPDATE", "ARC   ZIP stamp @NAME@\r\nKEEPDATE\r\n", "old", 0, true},
      {"outside packer", "ARC   ZIP stamp @NAME@\r\n", "old", 0, false},
      {"outside packer that fails, KEEPDATE", "KEEPDATE\r\nARC   ZIP stamp @NAME@\r\n", "old", 3,
       false},
      {"=ZIPCOMMENT, KEEPDATE", "KEEPDATE\r\nARC   ZIP =ZIPCOMMENT\r\n", "old", 0, true},
      {"=ZIPCOMMENT", "ARC   ZIP =ZIPCOMMENT\r\n", "old", 0, false},
      {"=ZIPCOMMENT, nothing to write", "ARC   ZIP =ZIPCOMMENT\r\n", kComment, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    PutFile("/files/A.ZIP", EmptyZip(c.Comment));
    SetFileTimes("/files/A.ZIP", old);
    AdvanceClock(60);
    // The outside packer writes the archive anew, as zip -z does.
    MemoryHost.OnCommand = [&c](const std::string&) {
      PutFile("/files/A.ZIP", EmptyZip(kComment));
      return c.Status;
    };
    EXPECT_EQ(Run(c.Config).ExitCode, 0);
    EXPECT_EQ(FileBytes("/files/A.ZIP"), EmptyZip(kComment));
    const DosFileState now = FileTimes("/files/A.ZIP");
    if (c.Kept) {
      EXPECT_EQ(now.Modified, old.Modified);
      EXPECT_EQ(now.Accessed, old.Accessed);
    } else {
      EXPECT_EQ(now.Modified, MemoryNanoseconds());
    }
  }
}

// A packer that removes the archive leaves nothing to give the date back to.
TEST_F(ZipCommentMemoryTest, KeepDateWhenThePackerRemovedTheArchive) {
  PutFile("/files/A.ZIP", EmptyZip("old"));
  MemoryHost.OnCommand = [](const std::string&) {
    DosErase("/files/A.ZIP");
    return 0;
  };
  const MemoryRunResult run = Run("KEEPDATE\r\nARC   ZIP convert @NAME@\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ScreenText(73, 13, 5), "    1");
}

TEST_F(ZipCommentMemoryTest, EscBetweenTwoArchivesEndsThePass) {
  PutFile("/files/A.ZIP", EmptyZip("old"));
  PutFile("/files/B.ZIP", EmptyZip("old"));
  MemoryHost.Keys = "\x1b";
  const MemoryRunResult run = Run("ARC   ZIP =ZIPCOMMENT\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(FileBytes("/files/A.ZIP"), EmptyZip(kComment));
  EXPECT_EQ(FileBytes("/files/B.ZIP"), EmptyZip("old"));
  EXPECT_EQ(ScreenText(73, 13, 5), "    1");
  EXPECT_TRUE(MemoryHost.Commands.empty());
}

}  // namespace

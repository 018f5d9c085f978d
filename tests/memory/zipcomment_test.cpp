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

TEST_F(ZipCommentMemoryTest, AFailedStepLeavesTheArchiveAsItWas) {
  const std::string shorter = EmptyZip("old");
  const std::string longer = EmptyZip("an older and much longer comment\r\n");
  const std::string same = EmptyZip("BANNER\r\n");
  // A stamp killed before it wrote the length: the old length, the banner.
  const std::string unfinished = shorter.substr(0, 22) + kComment;
  const struct {
    const char* What;
    std::string Archive;
    MemoryCall Call;
    int Nth;
    int Code;
  } cases[] = {
      {"opening", shorter, MemoryCall::Open, 1, 5},  // the one open, which takes its state too
      {"reading the end", shorter, MemoryCall::Read, 1, 162},
      {"a longer comment", shorter, MemoryCall::Write, 1, 101},
      {"the length after a longer comment", shorter, MemoryCall::Write, 2, 101},
      {"a shorter comment with its length", longer, MemoryCall::Write, 1, 101},
      {"the cut after a shorter comment", longer, MemoryCall::Truncate, 1, 150},
      {"a comment of the same length", same, MemoryCall::Write, 1, 101},
      {"the flush", shorter, MemoryCall::Flush, 1, 162},
      {"the flush after a cut", longer, MemoryCall::Flush, 1, 162},
      {"the length of an unfinished stamp", unfinished, MemoryCall::Write, 1, 101},
      {"the flush after an unfinished stamp", unfinished, MemoryCall::Flush, 1, 162},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string before = c.Archive;
    PutFile("/files/A.ZIP", before);
    MemoryHost.Faults = {{"/files/A.ZIP", c.Call, c.Nth, c.Code}};
    const MemoryRunResult run = Run(kLoggedZipComment);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(FileBytes("/files/A.ZIP"), before);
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

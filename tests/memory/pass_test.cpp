// The pass on the host held in memory: which files go to which packer, the
// counters, failing packers, missing and vanishing directories, and the keys
// and breaks that end the pass.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/expected.h"
#include "tests/memory/memoryrun.h"

namespace {

using Lines = std::vector<std::string>;

class PassTest : public BoardTest {
 protected:
  // A packer that runs `action` on every command and succeeds.
  void OnEachCommand(std::function<void(int count)> action) {
    MemoryHost.OnCommand = [action, count = 0](const std::string&) mutable {
      action(++count);
      return 0;
    };
  }
};

TEST_F(PassTest, ExtensionIsWhatFollowsTheLastDot) {
  for (const char* name : {"my.file.ZIP", "A.ZIPX", "NODOT", "A.ZI", "ZIP", "lower.zip"}) {
    PutFile(std::string("/files/") + name, "x");
  }
  const MemoryRunResult run = Run("ARC   ZIP stamp @NAME@ @BANNER@\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(CommandLines(), Lines{"stamp '/files/my.file.ZIP' '/bbs/BANNER.TXT' >/dev/null"});
  EXPECT_EQ(MemoryHost.Commands[0].Interpreter, "/bin/sh");
}

// The interpreter is COMSPEC's, or /bin/sh without it; a template that
// redirects its output itself gets no redirection added.
TEST_F(PassTest, InterpreterAndRedirection) {
  PutFile("/files/A.ZIP", "x");
  MemoryHost.Environment["COMSPEC"] = "/bin/bash";
  MemoryHost.Interpreters.insert("/bin/bash");
  ASSERT_EQ(Run("ARC   ZIP stamp @NAME@ >>/bbs/log\r\n").ExitCode, 0);
  ASSERT_EQ(MemoryHost.Commands.size(), 1u);
  EXPECT_EQ(MemoryHost.Commands[0].Interpreter, "/bin/bash");
  EXPECT_EQ(MemoryHost.Commands[0].Line, "stamp '/files/A.ZIP' >>/bbs/log");
}

TEST_F(PassTest, TwoPackersForOneExtensionBothRunOutsideFastMode) {
  PutFile("/files/A.ZIP", "x");
  const MemoryRunResult run =
      Run("ARC   ZIP true @NAME@\r\nARC   ZIP true @NAME@\r\n"
          "ARC   ARJ true\r\nARC   LZH true\r\nARC   ZIP true\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(CommandLines().size(), 3u);
  EXPECT_EQ(ScreenText(73, 13, 5), "    1");
  EXPECT_EQ(ScreenText(73, 14, 5), "    1");
  EXPECT_EQ(ScreenText(73, 15, 5), "    0");
  EXPECT_EQ(ScreenText(66, 16, 5), "OTHER");
  EXPECT_EQ(ScreenText(73, 16, 5), "    1");
}

// A packer that fails has not stamped the archive: it is not counted.
TEST_F(PassTest, FailingPackerIsNoSuccess) {
  PutFile("/files/A.ZIP", "x");
  PutFile("/bbs/PASS.LOG", "");
  MemoryHost.OnCommand = [](const std::string&) { return 12; };
  const MemoryRunResult run =
      Run("ARC   ZIP sh -c 'exit 12'\r\nLOGFILE /bbs/PASS.LOG\r\nLOGLEVEL 1 new\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ScreenText(73, 13, 5), "    0");
  EXPECT_EQ(FileBytes("/bbs/PASS.LOG"), "PACKER ERROR (#12): sh -c 'exit 12'\r\n");
}

// A quiet run prints its problems after its screen; of very many, the
// first thousand and how many more there were. The log has them all.
TEST_F(PassTest, AQuietRunPrintsItsFirstThousandProblems) {
  for (int i = 0; i < 1003; ++i) PutFile("/files/A" + std::to_string(10000 + i) + ".ZIP", "x");
  MemoryHost.OnCommand = [](const std::string&) { return 7; };
  PutFile("/bbs/PENNONIX.CTL",
          "ARC   ZIP fail @NAME@\r\nLOGFILE /bbs/PASS.LOG\r\nLOGLEVEL 1 new\r\n");
  ASSERT_EQ(RunInMemory({"--quiet", "/bbs/PENNONIX.CTL"}).ExitCode, 0);
  std::vector<std::string> printed;
  std::istringstream lines(MemoryHost.Output);
  for (std::string line; std::getline(lines, line);) printed.push_back(line);
  ASSERT_EQ(printed.size(), 25u + 1000 + 1) << MemoryHost.Output.substr(0, 3000);
  EXPECT_EQ(printed[17].find("ViELEN DANK"), 19u);
  std::string log;
  for (int i = 0; i < 1003; ++i) {
    const std::string line =
        "PACKER ERROR (#7): fail '/files/A" + std::to_string(10000 + i) + ".ZIP'";
    if (i < 1000) {
      EXPECT_EQ(printed[25 + i], line);
    }
    log += line + "\r\n";
  }
  EXPECT_EQ(printed.back(), "... and 3 more problems");
  EXPECT_EQ(FileBytes("/bbs/PASS.LOG"), log);
}

TEST_F(PassTest, InterpreterThatCannotStart) {
  PutFile("/files/A.ZIP", "x");
  MemoryHost.Environment["COMSPEC"] = "/no/such/shell";
  const MemoryRunResult run = Run("ARC   ZIP true\r\nLOGFILE /bbs/PASS.LOG\r\nLOGLEVEL 1 new\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ScreenText(73, 13, 5), "    0");
  EXPECT_EQ(FileBytes("/bbs/PASS.LOG"), "DOS ERROR (#2): true\r\n");
}

TEST_F(PassTest, MissingAndDuplicatedDirectories) {
  PutFile("/files/A.ZIP", "x");
  PutFile("/files/plainfile", "");
  PutFile("/bbs/FILEAREA.CTL",
          "DOWNLOAD /files/none\r\nDOWNLOAD /files\r\nDOWNLOAD /files/plainfile\r\n"
          "DOWNLOAD /files\r\n");
  const MemoryRunResult run =
      Run("ARC   ZIP true\r\nFILEAREACTL /bbs/FILEAREA.CTL\r\nLOGFILE /bbs/PASS.LOG\r\n"
          "LOGLEVEL 1 new\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ScreenText(73, 13, 5), "    2");  // worked on twice
  EXPECT_EQ(FileBytes("/bbs/PASS.LOG"), kInvalidDirectory + " [/files/none/]\r\n" +
                                            kInvalidDirectory + " [/files/plainfile/]\r\n");
}

TEST_F(PassTest, ManyAreasAndLongLines) {
  PutFile("/files/A.ZIP", "x");
  std::string list = "DOWNLOAD " + std::string(400, 'x') + "\r\n";
  for (int i = 0; i < 600; ++i) list += "DOWNLOAD /files\r\n";
  PutFile("/bbs/FILEAREA.CTL", list);
  const MemoryRunResult run = Run("ARC   ZIP true\r\nFILEAREACTL /bbs/FILEAREA.CTL\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ScreenText(73, 13, 5), "  499");
}

TEST_F(PassTest, EmptyAreaListEndsNormally) {
  PutFile("/bbs/FILEAREA.CTL", "; nothing here\r\n");
  const MemoryRunResult run = Run("ARC   ZIP true\r\nFILEAREACTL /bbs/FILEAREA.CTL\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ScreenText(33, 12, 16), "ON FOR 00:00:00.");
  EXPECT_TRUE(CommandLines().empty());
}

// The first packer removes its own directory: the search there ends, the
// pass goes on with the next area.
TEST_F(PassTest, DirectoryDeletedDuringThePass) {
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP"})
    PutFile(std::string("/files/gone/") + name, "x");
  PutFile("/files/A.ZIP", "x");
  PutFile("/bbs/FILEAREA.CTL", "DOWNLOAD /files/gone\r\nDOWNLOAD /files\r\n");
  OnEachCommand([](int) { RemoveTree("/files/gone"); });
  const MemoryRunResult run = Run("ARC   ZIP stamp @NAME@\r\nFILEAREACTL /bbs/FILEAREA.CTL\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(CommandLines(),
            (Lines{"stamp '/files/gone/A.ZIP' >/dev/null", "stamp '/files/A.ZIP' >/dev/null"}));
  EXPECT_EQ(ScreenText(73, 13, 5), "    2");
}

// Esc typed while the third packer runs ends the pass after that archive:
// the farewell, exit code 0, the log closed with the Esc lines, and the
// index keeps what was stamped, so that the next run does only the rest.
TEST_F(PassTest, EscAfterTheThirdArchiveEndsThePass) {
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP"}) {
    PutFile(std::string("/files/") + name, "x");
  }
  OnEachCommand([](int count) {
    AdvanceClock(1);
    if (count == 3) MemoryHost.Keys += "\x1b";
  });
  const MemoryRunResult run =
      Run("ARC   ZIP stamp @NAME@\r\nFASTER\r\nLOGFILE /bbs/RUN.LOG\r\nLOGLEVEL 2 new\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(CommandLines().size(), 3u);
  EXPECT_EQ(ScreenText(33, 12, 16), "ON FOR 00:00:03.");
  EXPECT_EQ(run.Screen[17], Centred(kFarewell));
  EXPECT_EQ(FileBytes("/bbs/RUN.LOG"), LogHeader("17.5.2024 12:00:00") + LogAreaStart("/files/") +
                                           LogIndexed("A.ZIP") + LogIndexed("B.ZIP") +
                                           LogIndexed("C.ZIP") + kLogAreaEnd + kLogEsc +
                                           LogFooter("17.5.2024 12:00:03", "00:00:03"));
  EXPECT_EQ(FileBytes("/files/FILES.PNX"),
            IndexRecord("A.ZIP") + IndexRecord("B.ZIP") + IndexRecord("C.ZIP"));
  EXPECT_FALSE(HasFile("/files/FILES.$$$"));

  MemoryHost.OnCommand = nullptr;
  ASSERT_EQ(Run("ARC   ZIP stamp @NAME@\r\nFASTER\r\n").ExitCode, 0);
  EXPECT_EQ(CommandLines(),
            (Lines{"stamp '/files/D.ZIP' >/dev/null", "stamp '/files/E.ZIP' >/dev/null"}));
  EXPECT_EQ(FileBytes("/files/FILES.PNX").size(), 13u * 5);
}

// An extended key is read whole: its second code is never taken for a key
// of its own, not even when it is 27 (Alt-]).
TEST_F(PassTest, ExtendedKeysAndOtherKeysAreDropped) {
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP"}) {
    PutFile(std::string("/files/") + name, "x");
  }
  const std::string keys[] = {std::string("\0\x1b", 2), "x", std::string("\0\x48", 2), "\r"};
  OnEachCommand([&keys](int count) { MemoryHost.Keys += keys[count - 1]; });
  const MemoryRunResult run = Run("ARC   ZIP stamp @NAME@\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(CommandLines().size(), 4u);
  EXPECT_EQ(ScreenText(73, 13, 5), "    4");
}

// An area that another run works on is left to it: shown for the usual
// pause, logged at level 1 with its path, and the pass goes on with the next
// area; the lock of each area is let go of when the area is done.
TEST_F(PassTest, AreaLockedByAnotherRunIsLeftToIt) {
  PutFile("/files/busy/A.ZIP", "x");
  PutFile("/files/free/B.ZIP", "x");
  PutFile("/bbs/AREAS.CTL", "DOWNLOAD /files/busy\r\nDOWNLOAD /files/free\r\n");
  MemoryHost.LockedByOthers = {"/files/busy/"};
  const MemoryRunResult run =
      Run("ARC   ZIP stamp @NAME@\r\nFASTER\r\nFILEAREACTL /bbs/AREAS.CTL\r\n"
          "LOGFILE /bbs/RUN.LOG\r\nLOGLEVEL 1 new\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(CommandLines(), Lines{"stamp '/files/free/B.ZIP' >/dev/null"});
  EXPECT_EQ(FileBytes("/bbs/RUN.LOG"), "! " + kAreaLocked + " [/files/busy/]\r\n");
  EXPECT_FALSE(HasFile("/files/busy/FILES.PNX"));
  EXPECT_EQ(FileBytes("/files/free/FILES.PNX"), IndexRecord("B.ZIP"));
  EXPECT_EQ(MemoryHost.LockedByUs, "");
  MemoryHost.OnCommand = [](const std::string&) {
    EXPECT_EQ(MemoryHost.LockedByUs, "/files/free/") << "held while the area is worked";
    return 0;
  };
  DosErase("/files/free/FILES.PNX");
  EXPECT_EQ(Run("ARC   ZIP stamp @NAME@\r\nFASTER\r\nFILEAREACTL /bbs/AREAS.CTL\r\n").ExitCode, 0);
  EXPECT_EQ(CommandLines().size(), 1u);
}

// A break (Ctrl-C, SIGTERM) while a packer runs ends the run after it with
// 255: no other packer starts, the status field says that the run ends, the
// archive done is in the rebuilt index, and there is no error screen, no
// farewell and no log footer.
TEST_F(PassTest, BreakDuringAPackerEndsTheRunAfterIt) {
  PutFile("/files/A.ZIP", "x");
  PutFile("/files/B.ZIP", "x");
  OnEachCommand([](int) { MemoryHost.BreakPending = true; });
  const MemoryRunResult run =
      Run("ARC   ZIP stamp @NAME@\r\nARC   ZIP other @NAME@\r\nFASTER\r\nLOGFILE /bbs/RUN.LOG\r\n"
          "LOGLEVEL 2 new\r\n");
  EXPECT_EQ(run.ExitCode, 255);
  EXPECT_EQ(CommandLines(), Lines{"stamp '/files/A.ZIP' >/dev/null"});
  EXPECT_EQ(ScreenText(33, 12, static_cast<int>(kRunEnding.size())), kRunEnding);
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), IndexRecord("A.ZIP"));
  EXPECT_FALSE(HasFile("/files/FILES.$$$"));
  EXPECT_NE(run.Screen[3], kErrorTitle);
  EXPECT_EQ(run.Screen[17], "");
  const std::string log = FileBytes("/bbs/RUN.LOG");
  EXPECT_NE(log.find(LogIndexed("A.ZIP")), std::string::npos) << log;
  EXPECT_EQ(log.find(" - on for "), std::string::npos) << log;
}

}  // namespace

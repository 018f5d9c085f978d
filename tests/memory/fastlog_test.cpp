// Fast mode, the log and the runtime-error screen on the host held in
// memory: what the index and the log hold after runs, with a clock that
// moves only when the test says, and failures injected where the disk would
// fail.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/expected.h"
#include "tests/memory/memoryrun.h"

namespace {

using Lines = std::vector<std::string>;

class FastLogTest : public BoardTest {
 protected:
  // A run whose packer is `packer` (recorded, succeeding unless the test
  // says otherwise).
  MemoryRunResult Run(const std::string& extra, const std::string& packer = "stamp @NAME@") {
    return BoardTest::Run("ARC   ZIP " + packer + "\r\n" + extra);
  }
  std::string Log() const { return FileBytes("/bbs/RUN.LOG"); }

  static std::string Stamped(const std::string& path) { return "stamp '" + path + "' >/dev/null"; }
};

// The rows of the error screen.
void ExpectErrorScreen(const MemoryRunResult& run, int code) {
  ASSERT_EQ(run.Screen.size(), 25u);
  for (int row : {1, 2, 3, 7, 14, 16, 25}) EXPECT_EQ(run.Screen[row - 1], "") << "row " << row;
  EXPECT_EQ(run.Screen[3], kErrorTitle);
  EXPECT_EQ(run.Screen[4], kErrorApology);
  EXPECT_EQ(run.Screen[14].substr(0, 23 + 14 + std::to_string(code).size()),
            std::string(23, ' ') + "RUNTIME ERROR " + std::to_string(code));
}

TEST_F(FastLogTest, FastModeStampsOnlyWhatIsNew) {
  PutFile("/files/A.ZIP", "a");
  PutFile("/files/B.ZIP", "b");
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(CommandLines(), (Lines{Stamped("/files/A.ZIP"), Stamped("/files/B.ZIP")}));
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), IndexRecord("A.ZIP") + IndexRecord("B.ZIP"));
  EXPECT_FALSE(HasFile("/files/FILES.$$$"));

  DosErase("/files/A.ZIP");
  PutFile("/files/C.ZIP", "c");
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(CommandLines(), Lines{Stamped("/files/C.ZIP")});
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), IndexRecord("B.ZIP") + IndexRecord("C.ZIP"));
}

// What a run changed in the files of a directory, from the host's journal.
Lines ChangesUnder(const std::string& dir) {
  Lines changes;
  for (const std::string& entry : MemoryHost.Journal) {
    const std::size_t at = entry.find(" " + dir);
    const std::size_t after = at + 1 + dir.size();
    if (at != std::string::npos && (after == entry.size() || entry[after] == '/')) {
      changes.push_back(entry);
    }
  }
  return changes;
}

// A directory in which nothing changed is not written at all, also past the
// entries the index keeps in memory; one where entries were only dropped is
// rebuilt without the companion file, and a new name after the first 300
// lands in the rebuilt index with all the old ones.
TEST_F(FastLogTest, NothingIsWrittenWhereNothingChanged) {
  std::string index;
  for (int i = 0; i < 305; ++i) {
    const std::string name = "F" + std::to_string(1000 + i) + ".ZIP";
    PutFile("/files/" + name, "");
    index += IndexRecord(name);
  }
  PutFile("/files/" + std::string(20, 'L') + ".ZIP", "");
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  ASSERT_EQ(CommandLines().size(), 306u);
  ASSERT_EQ(FileBytes("/files/FILES.PNX"), index);
  ASSERT_TRUE(HasFile("/files/FILES.PNL"));

  MemoryHost.Journal.clear();
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(CommandLines(), Lines{});
  EXPECT_EQ(ChangesUnder("/files"), Lines{});

  // Stamping a file that is indexed already leaves the index as it is.
  MemoryHost.Journal.clear();
  ASSERT_EQ(RunInMemory({"--stamp", "--config", "/bbs/PENNONIX.CTL", "/files/F1000.ZIP"}).ExitCode,
            0);
  for (const std::string& change : ChangesUnder("/files")) {
    EXPECT_EQ(change.find("FILES."), std::string::npos) << change;
  }

  DosErase("/files/F1302.ZIP");
  MemoryHost.Journal.clear();
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(CommandLines(), Lines{});
  const std::string dropped = index.substr(0, 302 * 13) + index.substr(303 * 13);
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), dropped);
  for (const std::string& change : ChangesUnder("/files")) {
    EXPECT_EQ(change.find("FILES.$$$"), std::string::npos) << change;
  }

  PutFile("/files/NEW.ZIP", "");
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(CommandLines(), Lines{Stamped("/files/NEW.ZIP")});
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), dropped + IndexRecord("NEW.ZIP", "IP"));
  EXPECT_FALSE(HasFile("/files/FILES.$$$"));
}

// A pass whose listing finds every name of the index looks none of them up:
// were they looked up, the failing look-ups would drop them all. When one is
// gone, the entries are looked up at the end of the listing, and those that
// are gone drop out wherever the index keeps them (in memory, past the first
// 300, in "FILES.PNL"), also while new names come in.
TEST_F(FastLogTest, IndexedNamesAreLookedUpOnlyWhenOneIsGone) {
  const std::string longName = std::string(20, 'L') + ".ZIP";
  std::string index;
  for (int i = 0; i < 305; ++i) {
    const std::string name = "F" + std::to_string(1000 + i) + ".ZIP";
    PutFile("/files/" + name, "");
    index += IndexRecord(name);
  }
  PutFile("/files/" + longName, "");
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  ASSERT_EQ(FileBytes("/files/FILES.PNX"), index);

  for (int i = 0; i < 305; ++i) {
    const std::string path = "/files/F" + std::to_string(1000 + i) + ".ZIP";
    MemoryHost.Faults.push_back(MemoryFault{path, MemoryCall::Attributes, 0, 5});
  }
  MemoryHost.Faults.push_back(MemoryFault{"/files/" + longName, MemoryCall::Attributes, 0, 5});
  MemoryHost.Journal.clear();
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(CommandLines(), Lines{});
  EXPECT_EQ(ChangesUnder("/files"), Lines{});
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), index);
  MemoryHost.Faults.clear();

  DosErase("/files/F1001.ZIP");
  DosErase("/files/F1303.ZIP");
  DosErase("/files/" + longName);
  PutFile("/files/NEW.ZIP", "");
  PutFile("/files/A NEW LONG NAME.ZIP", "");
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(CommandLines(),
            (Lines{Stamped("/files/A NEW LONG NAME.ZIP"), Stamped("/files/NEW.ZIP")}));
  const std::string kept =
      index.substr(0, 13) + index.substr(2 * 13, 301 * 13) + index.substr(304 * 13);
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), kept + IndexRecord("NEW.ZIP", "IP"));
  EXPECT_EQ(FileBytes("/files/FILES.PNL"), std::string(1, 19) + "A NEW LONG NAME.ZIP");
  EXPECT_FALSE(HasFile("/files/FILES.$$$"));
}

// The order that a power cut cannot undo: an outside packer's archive gets
// KEEPDATE's times back, then reaches the disk with its directory, before
// the index names it; the new FILES.PNX and FILES.PNL reach the disk before
// they are renamed into place, and the renames before the run goes on.
TEST_F(FastLogTest, WritesReachTheDiskBeforeWhatNamesThem) {
  PutFile("/files/A.ZIP", "a");
  PutFile("/files/" + std::string(20, 'L') + ".ZIP", "l");
  MemoryHost.Journal.clear();
  ASSERT_EQ(Run("FASTER\r\nKEEPDATE\r\n").ExitCode, 0);
  const Lines changes = ChangesUnder("/files");
  auto at = [&](const std::string& entry) {
    const auto found = std::find(changes.begin(), changes.end(), entry);
    EXPECT_NE(found, changes.end()) << entry;
    return found - changes.begin();
  };
  EXPECT_LT(at("times /files/A.ZIP"), at("flush /files/A.ZIP"));
  EXPECT_LT(at("flush /files/A.ZIP"), at("flush directory /files"));
  EXPECT_LT(at("flush /files/FILES.PN$"), at("rename /files/FILES.PN$ /files/FILES.PNX"));
  EXPECT_LT(at("flush /files/FILES.PL$"), at("rename /files/FILES.PL$ /files/FILES.PNL"));
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), "flush directory /files");
}

TEST_F(FastLogTest, FailedPackerIsTriedAgainNextRun) {
  PutFile("/files/A.ZIP", "a");
  MemoryHost.OnCommand = [](const std::string&) { return 1; };
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), "");
  MemoryHost.OnCommand = nullptr;
  ASSERT_EQ(Run("FASTER\r\n").ExitCode, 0);
  EXPECT_EQ(CommandLines(), Lines{Stamped("/files/A.ZIP")});
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), IndexRecord("A.ZIP"));
}

TEST_F(FastLogTest, LevelTwoLogOfANormalRun) {
  PutFile("/files/games/BLOCKS.ZIP", "a");
  PutFile("/bbs/AREAS.CTL", "DOWNLOAD /files/games\r\nDOWNLOAD /files/none\r\nDOWNLOAD /files\r\n");
  MemoryHost.Date = DosDate{2026, 1, 2, 5};
  MemoryHost.Time = DosTime{9, 8, 7, 0};
  MemoryHost.OnCommand = [](const std::string&) {
    AdvanceClock(75);
    return 0;
  };
  ASSERT_EQ(
      Run("FILEAREACTL /bbs/AREAS.CTL\r\nLOGFILE /bbs/RUN.LOG\r\nLOGLEVEL 2 new\r\n").ExitCode, 0);
  EXPECT_EQ(Log(), LogHeader("2.1.2026 09:08:07") + LogAreaStart("/files/games/") +
                       LogChanged("BLOCKS.ZIP") + kLogAreaEnd + kInvalidDirectory +
                       " [/files/none/]\r\n" + LogFooter("2.1.2026 09:09:22", "00:01:15"));
}

// A power cut may keep a later page of the log and lose an earlier one, so
// the lines not yet on the disk always lie in one page: the log is flushed
// when its lines go on into a new page, at most twice per 4 KiB, never per
// line.
TEST_F(FastLogTest, TheLogIsFlushedOncePerPageItFills) {
  for (int i = 0; i < 300; ++i) PutFile("/files/A" + std::to_string(1000 + i) + ".ZIP", "a");
  MemoryHost.Journal.clear();
  ASSERT_EQ(Run("LOGFILE /bbs/RUN.LOG\r\nLOGLEVEL 2 new\r\n").ExitCode, 0);
  const size_t pages = (Log().size() + 4095) / 4096;
  ASSERT_GE(pages, 3u);
  const auto flushes = static_cast<size_t>(
      std::count(MemoryHost.Journal.begin(), MemoryHost.Journal.end(), "flush /bbs/RUN.LOG"));
  EXPECT_GE(flushes, pages - 1);
  EXPECT_LE(flushes, 2 * pages);
}

// A pass that goes past midnight ended on a later day than it began.
TEST_F(FastLogTest, ElapsedTimeOverMidnight) {
  PutFile("/files/A.ZIP", "a");
  MemoryHost.Time = DosTime{23, 59, 58, 0};
  MemoryHost.OnCommand = [](const std::string&) {
    AdvanceClock(5);
    return 0;
  };
  const MemoryRunResult run = Run("");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(ScreenText(33, 12, 16), "ON FOR 00:00:05.");
}

TEST_F(FastLogTest, LogLevelsAndAppending) {
  PutFile("/files/A.ZIP", "a");
  const std::string log = "LOGFILE /bbs/RUN.LOG\r\n";
  ASSERT_EQ(Run(log + "LOGLEVEL 1 new\r\n").ExitCode, 0);
  EXPECT_TRUE(HasFile("/bbs/RUN.LOG"));
  EXPECT_EQ(Log(), "");

  ASSERT_EQ(Run(log + "FASTER\r\nLOGLEVEL 2\r\n").ExitCode, 0);  // appended, file is there
  PutFile("/files/B.ZIP", "b");
  ASSERT_EQ(Run(log + "FASTER\r\nLOGLEVEL 2\r\n").ExitCode, 0);
  const std::string header = LogHeader("17.5.2024 12:00:00") + LogAreaStart("/files/");
  const std::string footer = kLogAreaEnd + LogFooter("17.5.2024 12:00:00", "00:00:00");
  EXPECT_EQ(Log(), header + LogIndexed("A.ZIP") + footer + header + LogIndexed("B.ZIP") + footer);
}

TEST_F(FastLogTest, AppendingCutsAtACtrlZInTheTail) {
  PutFile("/bbs/RUN.LOG",
          "old line\r\n\x1A"
          "garbage");
  PutFile("/files/A.ZIP", "a");
  MemoryHost.OnCommand = [](const std::string&) { return 1; };
  ASSERT_EQ(Run("LOGFILE /bbs/RUN.LOG\r\nLOGLEVEL 1\r\n", "false").ExitCode, 0);
  EXPECT_EQ(Log(), "old line\r\nPACKER ERROR (#1): false\r\n");
}

// Two runs that append to one log both find it missing: the one that makes
// it second must not empty it. The first open fails as if the log were not
// there yet; meanwhile the other run has made it and written a line.
TEST_F(FastLogTest, MakingTheLogKeepsWhatAnotherRunWroteMeanwhile) {
  PutFile("/bbs/RUN.LOG", "a line of the other run\r\n");
  MemoryHost.Faults.push_back(MemoryFault{"/bbs/RUN.LOG", MemoryCall::Open, 1, 2});
  PutFile("/files/A.ZIP", "a");
  MemoryHost.OnCommand = [](const std::string&) { return 1; };
  ASSERT_EQ(Run("LOGFILE /bbs/RUN.LOG\r\nLOGLEVEL 1\r\n", "false").ExitCode, 0);
  EXPECT_EQ(Log(), "a line of the other run\r\nPACKER ERROR (#1): false\r\n");
}

// A name's control bytes and DEL reach the log as "?": no forged line, no Ctrl-Z
// that the next appending run would cut at, no Esc for the terminal.
TEST_F(FastLogTest, ControlBytesOfNamesAreQuestionMarks) {
  const struct {
    std::string Name;
    std::string Logged;
  } names[] = {
      {"forged\r\n  CHANGED BANNER AT X.ZIP", "forged??  CHANGED BANNER AT X.ZIP"},
      {"cut\x1A.ZIP", "cut?.ZIP"},
      {"esc\x1B[2J\x1B]0;title\x07.ZIP", "esc?[2J?]0;title?.ZIP"},
      {"tab\t\x01\x1F.ZIP", "tab???.ZIP"},
      {"del\x7F\x80\xFF.ZIP", "del?\x80\xFF.ZIP"},  // code page letters stay
  };
  for (const auto& name : names) PutFile("/files/" + name.Name, "x");
  const std::string config = "LOGFILE /bbs/RUN.LOG\r\nLOGLEVEL 2\r\n";
  ASSERT_EQ(Run(config).ExitCode, 0);
  const std::string first = Log();
  ASSERT_EQ(Run(config).ExitCode, 0);
  const std::string both = Log();
  EXPECT_EQ(both, first + first);  // the second run appended to all of the first
  for (const auto& name : names) {
    EXPECT_NE(first.find("\r\n  CHANGED BANNER AT " + name.Logged + "\r\n"), std::string::npos)
        << first;
  }
  // CR only before LF, LF only after CR, no other control byte.
  for (size_t i = 0; i < both.size(); ++i) {
    const auto b = static_cast<unsigned char>(both[i]);
    if (b == '\r') {
      EXPECT_EQ(both[i + 1], '\n') << i;
    } else if (b == '\n') {
      EXPECT_EQ(both[i - 1], '\r') << i;
    } else {
      EXPECT_GE(b, 0x20) << i;
      EXPECT_NE(b, 0x7F) << i;
    }
  }
}

TEST_F(FastLogTest, InvalidDirectoryInFastMode) {
  PutFile("/bbs/AREAS.CTL", "DOWNLOAD /files/none\r\n");
  ASSERT_EQ(Run("FASTER\r\nFILEAREACTL /bbs/AREAS.CTL\r\nLOGFILE /bbs/RUN.LOG\r\n"
                "LOGLEVEL 1 new\r\n")
                .ExitCode,
            0);
  EXPECT_EQ(Log(), "! " + kInvalidDirectory + " [/files/none/]\r\n");
  EXPECT_EQ(MemoryHost.Directories.count("/files/none"), 0u);
}

// An index that is not whole records is a problem of the night, not its
// end: the area is worked as if it had none, and the next areas follow.
TEST_F(FastLogTest, DamagedIndexIsRebuiltAndTheNightGoesOn) {
  PutFile("/files/A.ZIP", "a");
  PutFile("/files/FILES.PNX", IndexRecord("A.ZIP") + "x");
  PutFile("/more/B.ZIP", "b");
  PutFile("/bbs/AREAS.CTL", "DOWNLOAD /files\r\nDOWNLOAD /more\r\n");
  const MemoryRunResult run =
      Run("FASTER\r\nFILEAREACTL /bbs/AREAS.CTL\r\nLOGFILE /bbs/RUN.LOG\r\nLOGLEVEL 1 new\r\n");
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(CommandLines(), (Lines{Stamped("/files/A.ZIP"), Stamped("/more/B.ZIP")}));
  EXPECT_EQ(Log(), "INDEX REBUiLT [/files/FILES.PNX]\r\n");
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), IndexRecord("A.ZIP"));
  EXPECT_EQ(FileBytes("/more/FILES.PNX"), IndexRecord("B.ZIP"));
  EXPECT_FALSE(HasFile("/files/FILES.$$$"));
}

// The new index cannot be written in full (the disk is full): the run ends
// with 101, and the name done in this pass goes to the end of the old index
// in place, so that it stays recorded; nothing else is left behind.
TEST_F(FastLogTest, AWriteFailingInTheRebuildKeepsWhatWasDone) {
  std::string old;
  for (int i = 0; i < 200; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    PutFile("/files/" + name, "");
    old += IndexRecord(name);
  }
  PutFile("/files/FILES.PNX", old);
  PutFile("/files/NEW.ZIP", "");
  MemoryHost.Faults.push_back(MemoryFault{"/files/FILES.PN$", MemoryCall::Write, 1, 101});
  const MemoryRunResult run = Run("FASTER\r\n");
  EXPECT_EQ(run.ExitCode, 101);
  ExpectErrorScreen(run, 101);
  EXPECT_EQ(CommandLines(), Lines{Stamped("/files/NEW.ZIP")});
  EXPECT_EQ(FileBytes("/files/FILES.PNX"), old + IndexRecord("NEW.ZIP", "P"));
  EXPECT_FALSE(HasFile("/files/FILES.$$$"));
  EXPECT_FALSE(HasFile("/files/FILES.PN$"));
}

// A stop while the old entries beyond the table are written into
// "FILES.$$$", at the first name done in the pass: a write that does not fit
// puts the name at the end of the old index in place; a read of the old
// index that fails leaves it as it was, nothing written inside it. Nothing
// else is left behind.
TEST_F(FastLogTest, AStopWhileTheOldEntriesAreCopiedKeepsTheIndex) {
  const struct {
    const char* What;
    MemoryFault Fault;
    bool NameKept;
  } cases[] = {
      {"a full disk", {"/files/FILES.$$$", MemoryCall::Write, 1, 101}, true},
      {"a failed read", {"/files/FILES.PNX", MemoryCall::Read, 0, 100}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::string old;
    for (int i = 0; i < 1500; ++i) {
      const std::string name = "F" + std::to_string(1000 + i) + ".ZIP";
      PutFile("/files/" + name, "");
      old += IndexRecord(name);
    }
    PutFile("/files/FILES.PNX", old);
    PutFile("/files/NEW.ZIP", "");
    // The fault comes after the index was read, with the packer.
    MemoryHost.Faults.clear();
    const MemoryFault fault = c.Fault;
    MemoryHost.OnCommand = [fault](const std::string&) {
      MemoryHost.Faults.push_back(fault);
      return 0;
    };
    const MemoryRunResult run = Run("FASTER\r\n");
    MemoryHost.OnCommand = nullptr;
    EXPECT_EQ(run.ExitCode, c.Fault.Code);
    ExpectErrorScreen(run, c.Fault.Code);
    EXPECT_EQ(CommandLines(), Lines{Stamped("/files/NEW.ZIP")});
    EXPECT_EQ(FileBytes("/files/FILES.PNX"),
              old + (c.NameKept ? IndexRecord("NEW.ZIP", "IP") : ""));
    EXPECT_FALSE(HasFile("/files/FILES.$$$"));
    EXPECT_FALSE(HasFile("/files/FILES.PN$"));
    DosErase("/files/NEW.ZIP");
  }
}

TEST_F(FastLogTest, ALogWriteFailingEndsTheRunWith101) {
  PutFile("/files/A.ZIP", "a");
  MemoryHost.Faults.push_back(MemoryFault{"/bbs/RUN.LOG", MemoryCall::Write, 2, 101});
  const MemoryRunResult run = Run("LOGFILE /bbs/RUN.LOG\r\nLOGLEVEL 2 new\r\n");
  EXPECT_EQ(run.ExitCode, 101);
  ExpectErrorScreen(run, 101);
  EXPECT_EQ(Log().find(kLogBarOpen), 0u);  // the header went in, the next line did not
  EXPECT_EQ(Log().find(LogAreaStart("/files/")), std::string::npos) << Log();
}

}  // namespace

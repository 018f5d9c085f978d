// Text files: line ends, long lines, the 1Ah end mark, appending behind an
// end mark, and the handle table, on the host's real files. These tests of
// the shared file code run on every host.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/host.h"
#include "tests/tempdir.h"

namespace {

// Reads every line the way the program does: test for the end, then read.
// A line that was cut ends in "|cut".
std::vector<std::string> ReadAllLines(const std::string& path) {
  DosHandle handle;
  EXPECT_EQ(DosOpenText(path, handle), 0);
  std::vector<std::string> lines;
  bool eof = false;
  while (DosTextEof(handle, eof) == 0 && !eof && lines.size() < 100000) {
    std::string line;
    bool cut = false;
    EXPECT_EQ(DosReadLine(handle, line, cut), 0);
    lines.push_back(cut ? line + "|cut" : line);
  }
  EXPECT_EQ(DosClose(handle), 0);
  return lines;
}

struct LineCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextFileTest, SplitsLinesLikeTheProgramExpects) {
  const std::string longLine(300, 'x');
  const std::vector<LineCase> cases = {
      {"empty file", "", {}},
      {"CR LF", "A\r\nB\r\n", {"A", "B"}},
      {"one CR LF line, no empty line after it", "A\r\n", {"A"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"no final line end", "first\r\nlast", {"first", "last"}},
      {"300 characters cut to 255, rest skipped",
       longLine + "\r\nnext\r\n",
       {std::string(255, 'x') + "|cut", "next"}},
      {"255 characters are a whole line", std::string(255, 'y') + "\r\n", {std::string(255, 'y')}},
      {"256 characters are cut", std::string(256, 'y'), {std::string(255, 'y') + "|cut"}},
      {"a byte-order mark at the start is skipped",
       "\xEF\xBB\xBF"
       "A\r\nB\r\n",
       {"A", "B"}},
      {"a byte-order mark leaves the first line its 255 characters",
       "\xEF\xBB\xBF" + std::string(255, 'y'),
       {std::string(255, 'y')}},
      {"a byte-order mark alone", "\xEF\xBB\xBF", {}},
      {"a byte-order mark after the start is text",
       "A\r\n\xEF\xBB\xBF"
       "B\r\n",
       {"A",
        "\xEF\xBB\xBF"
        "B"}},
      {"a part of a mark is text",
       "\xEF\xBB"
       "x\r\n",
       {"\xEF\xBB"
        "x"}},
      {"1Ah ends the file",
       "A\r\nB\x1A"
       "C\r\nD\r\n",
       {"A", "B"}},
      {"1Ah at the start of the file",
       "\x1A"
       "x\r\n",
       {}},
      {"1Ah at the start of a line",
       "A\r\n\x1A"
       "B\r\n",
       {"A"}},
      {"1Ah in the skipped part of a long line",
       longLine + "\x1A"
                  "after\r\n",
       {std::string(255, 'x') + "|cut"}},
      {"NUL and other control bytes are plain bytes",
       std::string("a\0b\tc\x1B\r\n", 8),
       {std::string("a\0b\tc\x1B", 6)}},
      {"high bytes", "\xB0\xDB\xFF\r\n", {"\xB0\xDB\xFF"}},
  };
  TempDir scratch;
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = scratch.Path("lines.txt");
    WriteFile(path, c.bytes);
    EXPECT_EQ(ReadAllLines(path), c.lines);
  }
}

TEST(TextFileTest, CRLFAcrossABufferEdgeIsOneLineEnd) {
  TempDir scratch;
  // The CR falls on the last byte of any read buffer of a power-of-two size,
  // the LF on the first byte of the next fill.
  for (size_t edge = 512; edge <= 65536; edge *= 2) {
    for (size_t crAt = edge - 2; crAt <= edge + 1; ++crAt) {
      SCOPED_TRACE(crAt);
      WriteFile(scratch.Path("edge.txt"), std::string(crAt, 'x') + "\r\ny\r\n");
      EXPECT_EQ(ReadAllLines(scratch.Path("edge.txt")),
                (std::vector<std::string>{std::string(255, 'x') + "|cut", "y"}));
    }
  }
}

TEST(TextFileTest, ReadingPastTheEndGivesEmptyLines) {
  TempDir scratch;
  WriteFile(scratch.Path("a.txt"),
            "A\x1A"
            "B");
  DosHandle handle;
  ASSERT_EQ(DosOpenText(scratch.Path("a.txt"), handle), 0);
  std::string line;
  bool cut = false;
  EXPECT_EQ(DosReadLine(handle, line, cut), 0);
  EXPECT_EQ(line, "A");
  EXPECT_EQ(DosReadLine(handle, line, cut), 0);
  EXPECT_EQ(line, "");
  bool eof = false;
  EXPECT_EQ(DosTextEof(handle, eof), 0);
  EXPECT_TRUE(eof);
  EXPECT_EQ(DosClose(handle), 0);
}

TEST(TextFileTest, WrittenLinesEndInCRLF) {
  TempDir scratch;
  DosHandle handle;
  ASSERT_EQ(DosCreateText(scratch.Path("out.txt"), handle), 0);
  EXPECT_EQ(DosWriteLine(handle, "first"), 0);
  EXPECT_EQ(DosWriteLine(handle, ""), 0);
  EXPECT_EQ(DosWriteLine(handle, std::string("\xB0\0x", 3)), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadFile(scratch.Path("out.txt")), std::string("first\r\n\r\n\xB0\0x\r\n", 14));
}

TEST(TextFileTest, CreateEmptiesAnExistingFile) {
  TempDir scratch;
  WriteFile(scratch.Path("out.txt"), "old contents\r\n");
  DosHandle handle;
  ASSERT_EQ(DosCreateText(scratch.Path("out.txt"), handle), 0);
  EXPECT_EQ(DosWriteLine(handle, "new"), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadFile(scratch.Path("out.txt")), "new\r\n");
}

struct AppendCase {
  const char* what;
  std::string before;
  std::string after;  // after appending the line "N"
};

// A power cut can leave NUL bytes at the end of a log (its length reached the
// disk before its bytes) and a last line without its end: appending cuts the
// NULs and ends the line first.
TEST(TextFileTest, AppendWritesBehindTheTextAndCutsAnEndMarkAndATornEnd) {
  const std::string head = std::string(998, 'h') + "\r\n";
  const std::vector<AppendCase> cases = {
      {"plain file", "A\r\n", "A\r\nN\r\n"},
      {"empty file", "", "N\r\n"},
      {"end mark at the end", "A\r\n\x1A", "A\r\nN\r\n"},
      {"end mark with rubbish after it",
       "A\r\n\x1A"
       "rubbish",
       "A\r\nN\r\n"},
      {"first of several end marks",
       "A\r\n\x1A"
       "junk\x1A\x1A",
       "A\r\nN\r\n"},
      {"end mark in the last 128 bytes of a long file", head + "\x1A" + std::string(100, 'z'),
       head + "N\r\n"},
      {"end mark before the last 128 bytes stays", "\x1A" + std::string(200, 'z') + "\r\n",
       "\x1A" + std::string(200, 'z') + "\r\nN\r\n"},
      {"NUL bytes at the end", "A\r\n" + std::string(541, '\0'), "A\r\nN\r\n"},
      {"NUL bytes longer than a read", "A\r\n" + std::string(100000, '\0'), "A\r\nN\r\n"},
      {"nothing but NUL bytes", std::string(80, '\0'), "N\r\n"},
      {"a last line cut short", "A\r\nHALF A LI", "A\r\nHALF A LI\r\nN\r\n"},
      {"a line cut after its CR", "A\r", "A\r\r\nN\r\n"},
      {"a cut line and NUL bytes", "A\r\nHALF" + std::string(80, '\0'), "A\r\nHALF\r\nN\r\n"},
      {"a line end of LF alone stays", "A\n", "A\nN\r\n"},
      {"NUL bytes before the last line stay", std::string("A\0B\r\nC\r\n", 8),
       std::string("A\0B\r\nC\r\nN\r\n", 11)},
      // A line whose first page was lost and a later one kept.
      {"a last line torn by NULs", "A\r\nHA" + std::string(30, '\0') + "LINE\r\n",
       "A\r\nHA\r\nN\r\n"},
      {"a last line that begins with NULs", "A\r\n" + std::string(30, '\0') + "LINE\r\n",
       "A\r\nN\r\n"},
  };
  TempDir scratch;
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Where another run's append on its way may show as NULs, they stay.
    if (!kHostConventions.AppendsSeenWhole && c.before.find('\0') != std::string::npos) continue;
    const std::string path = scratch.Path("log.txt");
    WriteFile(path, c.before);
    DosHandle handle;
    ASSERT_EQ(DosAppendText(path, handle), 0);
    EXPECT_EQ(DosWriteLine(handle, "N"), 0);
    EXPECT_EQ(DosClose(handle), 0);
    EXPECT_EQ(ReadFile(path), c.after);
  }
}

// The log of two runs: made when it is missing, appended to when another
// run made it first, never emptied.
TEST(TextFileTest, MakeAppendMakesAMissingFileAndEmptiesNone) {
  TempDir scratch;
  const std::string path = scratch.Path("log.txt");
  for (const char* expected : {"N\r\n", "N\r\nN\r\n"}) {
    DosHandle handle;
    ASSERT_EQ(DosMakeAppendText(path, handle), 0);
    EXPECT_EQ(DosWriteLine(handle, "N"), 0);
    EXPECT_EQ(DosClose(handle), 0);
    EXPECT_EQ(ReadFile(path), expected);
  }
  DosHandle handle;
  EXPECT_NE(DosMakeAppendText(scratch.Path("none/log.txt"), handle), 0);
}

TEST(TextFileTest, HandlesOfTheWrongKindAreRefused) {
  TempDir scratch;
  DosHandle out;
  ASSERT_EQ(DosCreateText(scratch.Path("out.txt"), out), 0);
  std::string line;
  bool eof;
  bool cut;
  EXPECT_EQ(DosReadLine(out, line, cut), 6);
  EXPECT_EQ(DosTextEof(out, eof), 6);
  EXPECT_EQ(DosClose(out), 0);
  EXPECT_EQ(DosClose(out), 6) << "closed twice";
  EXPECT_EQ(DosWriteLine(out, "x"), 6);
  EXPECT_EQ(DosReadLine(0, line, cut), 6);
  EXPECT_EQ(DosClose(12345), 6);
}

TEST(TextFileTest, TooManyOpenFilesGivesFour) {
  TempDir scratch;
  WriteFile(scratch.Path("a"), "x");
  std::vector<DosHandle> handles;
  int result = 0;
  for (int i = 0; i < 1000 && result == 0; ++i) {
    DosHandle handle;
    result = DosOpenText(scratch.Path("a"), handle);
    if (result == 0) handles.push_back(handle);
  }
  EXPECT_EQ(result, 4);
  for (DosHandle handle : handles) EXPECT_EQ(DosClose(handle), 0);
  DosHandle again;
  ASSERT_EQ(DosOpenText(scratch.Path("a"), again), 0) << "slots are given back on close";
  EXPECT_EQ(DosClose(again), 0);
}

// A log is shared: another run appends to it, and a rotation with
// copytruncate empties it while it is open. Every line goes to the end as the
// file is then: no line is written over, and no hole of zero bytes opens.
TEST(TextFileTest, WrittenLinesGoToTheEndOfTheFileAsItIsThen) {
  TempDir dir;
  const std::string path = dir.Path("RUN.LOG");
  DosHandle first = -1;
  DosHandle second = -1;
  ASSERT_EQ(DosCreateText(path, first), 0);
  ASSERT_EQ(DosWriteLine(first, "first run, line 1"), 0);
  ASSERT_EQ(DosAppendText(path, second), 0);
  ASSERT_EQ(DosWriteLine(second, "second run, line 1"), 0);
  ASSERT_EQ(DosWriteLine(first, "first run, line 2"), 0);
  EXPECT_EQ(ReadFile(path), "first run, line 1\r\nsecond run, line 1\r\nfirst run, line 2\r\n");
  std::filesystem::resize_file(path, 0);  // copytruncate
  ASSERT_EQ(DosWriteLine(first, "after the rotation"), 0);
  ASSERT_EQ(DosWriteLine(second, "second run, line 2"), 0);
  EXPECT_EQ(DosClose(first), 0);
  EXPECT_EQ(DosClose(second), 0);
  EXPECT_EQ(ReadFile(path), "after the rotation\r\nsecond run, line 2\r\n");
}

}  // namespace

// Tests of the ZIP comment written in place, on real archives made by
// Info-ZIP's zip and checked with real readers: Info-ZIP's unzip, 7-Zip and
// Python's zipfile. Archives that are not whole at their end, made from real
// ones by cutting, appending and patching bytes, must be left byte for byte.
#include "archive/zipcomment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

const std::string kBanner = "Downloaded from THE TEST BOARD\r\nCall +49 000 000000\r\n";

class ZipCommentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZipBanner = kBanner;
    std::string text;
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i) + " of the payload\n";
    WriteFile(dir_ / "payload.txt", text);
    WriteFile(dir_ / "other.txt", "a second member\n");
  }

  // A real archive of both payload files, made by zip with the options,
  // and with the earlier comment (zip -z) unless it is empty.
  std::string MakeZip(const std::string& name, const std::string& options,
                      const std::string& comment = "") {
    const std::string path = dir_ / name;
    EXPECT_EQ(RunZip(path, dir_.Path().string(), "payload.txt other.txt", options, comment), 0);
    return path;
  }

  // An archive without members: zip removes them from a full one, and the
  // comment stays.
  std::string MakeEmptyZip(const std::string& name, const std::string& comment = "") {
    const std::string path = MakeZip(name, "", comment);
    EXPECT_EQ(RunShell("zip -q -d " + ShellQuote(path) + " payload.txt other.txt"), 0);
    return path;
  }

  TempDir dir_;
};

ZipStamp Outcome(const std::string& path) {
  return StampZipComment(path).Outcome;
}

// Where the end record begins: the last signature of the file.
size_t EndRecord(const std::string& bytes) {
  return bytes.rfind("PK\x05\x06");
}

TEST_F(ZipCommentTest, RealArchivesGetTheBannerAndStayReadable) {
  const std::string shorter = "old\n";
  const std::string longer = std::string(300, '#') + "\n" + std::string(100, '=') + "\n";
  const struct {
    const char* What;
    std::function<std::string()> Make;
  } cases[] = {
      {"stored", [&] { return MakeZip("STORED.ZIP", "-0"); }},
      {"deflated", [&] { return MakeZip("DEFLATED.ZIP", "-9"); }},
      {"stored, shorter comment", [&] { return MakeZip("S-SHORT.ZIP", "-0", shorter); }},
      {"deflated, shorter comment", [&] { return MakeZip("D-SHORT.ZIP", "-9", shorter); }},
      {"stored, longer comment", [&] { return MakeZip("S-LONG.ZIP", "-0", longer); }},
      {"deflated, longer comment", [&] { return MakeZip("D-LONG.ZIP", "-9", longer); }},
      {"comment as long as the banner",
       [&] { return MakeZip("SAME.ZIP", "", std::string(kBanner.size() - 1, 'x') + "\n"); }},
      {"ZIP64", [&] { return MakeZip("Z64.ZIP", "-fz"); }},
      {"ZIP64, shorter comment", [&] { return MakeZip("Z64-SHORT.ZIP", "-fz", shorter); }},
      {"ZIP64, longer comment", [&] { return MakeZip("Z64-LONG.ZIP", "-fz", longer); }},
      // Comment lines are kept with CR LF: 100 of 81 bytes and 55 more put
      // the end record 15 bytes into the first 8 KiB read, so the ZIP64
      // locator before it must be read too.
      {"ZIP64, the end record at the start of the first read",
       [&] {
         std::string comment;
         for (int i = 0; i < 100; ++i) comment += std::string(79, 'k') + "\n";
         return MakeZip("Z64-8K.ZIP", "-fz", comment + std::string(55, 'y') + "\n");
       }},
      {"stored, comment of 20 KiB",
       [&] { return MakeZip("S-20K.ZIP", "-0", std::string(20000, 'k') + "\n"); }},
      {"empty", [&] { return MakeEmptyZip("EMPTY.ZIP"); }},
      {"empty, longer comment", [&] { return MakeEmptyZip("EMPTY-LONG.ZIP", longer); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = c.Make();
    const std::string before = ReadFile(path);
    const ZipReaders read = ReadZip(path);
    const bool empty = std::string(c.What).starts_with("empty");
    ASSERT_EQ(read.UnzipTest, empty ? 1 : 0);  // unzip calls an empty archive a warning

    EXPECT_EQ(Outcome(path), ZipStamp::kStamped);
    const std::string after = ReadFile(path);
    const size_t record = EndRecord(before);
    // Nothing but the comment's length and the comment changed.
    EXPECT_EQ(after.substr(0, record + 20), before.substr(0, record + 20));
    EXPECT_EQ(after.size(), record + 22 + kBanner.size());
    const ZipReaders stamped = ReadZip(path);
    EXPECT_EQ(stamped.UnzipTest, read.UnzipTest);
    EXPECT_EQ(stamped.Unzipped, AsUnzipShows(kBanner));
    EXPECT_EQ(stamped.SevenZip, 0);
    EXPECT_EQ(stamped.Python, "True " + HexBytes(kBanner) + "\n");

    // Once the comment is the banner, the archive is not written again.
    const auto date = fs::last_write_time(path) - std::chrono::hours(24 * 400);
    fs::last_write_time(path, date);
    EXPECT_EQ(Outcome(path), ZipStamp::kAlreadyStamped);
    EXPECT_EQ(ReadFile(path), after);
    EXPECT_EQ(fs::last_write_time(path), date);
  }
}

// The bytes after a write of `data` at the offset that reached the disk only
// up to `length` bytes.
std::string WrittenPart(std::string file, size_t offset, const std::string& data, size_t length) {
  if (file.size() < offset + length) file.resize(offset + length, '\0');
  return file.replace(offset, length, data.substr(0, length));
}

// Every state the archive passes through on its way to the new comment, when
// the program dies after any write or in the middle of one (a write reaches
// the file page by page): a longer comment is written before its length; a
// shorter one together with its length, and then the file is cut.
std::vector<std::string> StatesOnTheWay(const std::string& before, const std::string& comment) {
  const size_t record = EndRecord(before);
  const size_t oldLength = before.size() - record - 22;
  std::string length = {static_cast<char>(comment.size() & 0xFF),
                        static_cast<char>(comment.size() >> 8)};
  const bool grows = comment.size() > oldLength;
  const size_t at = grows ? record + 22 : record + 20;
  const std::string data = grows ? comment : length + comment;
  std::vector<std::string> states;
  for (size_t part = 1; part < data.size(); part = (at + part) / 4096 * 4096 + 4096 - at) {
    states.push_back(WrittenPart(before, at, data, part));
  }
  states.push_back(WrittenPart(before, at, data, data.size()));
  if (grows) {
    states.push_back(WrittenPart(states.back(), record + 20, length, 2));
  } else {
    states.push_back(states.back().substr(0, record + 22 + comment.size()));
  }
  return states;
}

TEST_F(ZipCommentTest, EveryStateOnTheWayIsReadable) {
  const std::string shortComment = "SHORT\r\n";
  const std::string longComment = "LONG" + std::string(12000, 'L') + "\r\n";
  for (const std::string options : {"-0", "-9", "-fz"}) {
    for (const auto& [from, to] :
         {std::pair{shortComment, longComment}, {longComment, shortComment}}) {
      const std::string path = MakeZip("WAY.ZIP", options, from);
      ZipBanner = from;
      ASSERT_NE(Outcome(path), ZipStamp::kZipError);
      const std::vector<std::string> states = StatesOnTheWay(ReadFile(path), to);
      std::string files;
      for (size_t i = 0; i < states.size(); ++i) {
        const std::string state = dir_ / ("STATE" + std::to_string(i) + ".ZIP");
        WriteFile(state, states[i]);
        EXPECT_EQ(RunShell("unzip -tqq " + ShellQuote(state)), 0)
            << options << " to " << to.size() << " bytes, state " << i;
        files += " " + ShellQuote(state);
      }
      std::string faults;
      RunShell(
          "python3 -c 'import sys, zipfile\nfor p in sys.argv[1:]:\n"
          "    if zipfile.ZipFile(p).testzip() is not None: print(p)'" +
              files,
          &faults);
      EXPECT_EQ(faults, "") << options;
      WriteFile(path, states.back());
      // The last state is the archive with the new comment.
      ZipBanner = to;
      EXPECT_EQ(Outcome(path), ZipStamp::kAlreadyStamped) << options;
      fs::remove(path);
    }
  }
}

TEST_F(ZipCommentTest, LongestCommentAndEmptyBanner) {
  const std::string path = MakeZip("A.ZIP", "-9");
  ZipBanner = std::string(65535, 'L');
  EXPECT_EQ(Outcome(path), ZipStamp::kStamped);
  EXPECT_EQ(ReadZip(path).Python, "True " + HexBytes(ZipBanner) + "\n");
  ZipBanner.clear();
  EXPECT_EQ(Outcome(path), ZipStamp::kStamped);
  const ZipReaders read = ReadZip(path);
  EXPECT_EQ(read.UnzipTest, 0);
  EXPECT_EQ(read.SevenZip, 0);
  EXPECT_EQ(read.Python, "True \n");
  EXPECT_EQ(Outcome(path), ZipStamp::kAlreadyStamped);
}

// Patches `count` bytes of a little-endian number at the offset.
std::string Patched(std::string bytes, size_t offset, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
  return bytes;
}

uint64_t NumberAt(const std::string& bytes, size_t offset, int count) {
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  }
  return value;
}

struct DamagedCase {
  const char* What;
  std::function<std::string(const std::string&)> Damage;
  int Code;
};

// Each damaged form of the archive, written to the path, gets its code and
// is left byte for byte.
template <size_t N>
void ExpectLeftAlone(const std::string& zip, const DamagedCase (&cases)[N],
                     const std::string& path) {
  for (const auto& c : cases) {
    const std::string damaged = c.Damage(zip);
    WriteFile(path, damaged);
    const ZipStampResult result = StampZipComment(path);
    EXPECT_EQ(result.Outcome, ZipStamp::kZipError) << c.What;
    EXPECT_EQ(result.Code, c.Code) << c.What;
    EXPECT_EQ(ReadFile(path), damaged) << c.What;
  }
}

TEST_F(ZipCommentTest, ArchivesNotWholeAtTheirEndAreLeftByteForByte) {
  const std::string zip = ReadFile(MakeZip("BASE.ZIP", "-9", "an old comment\n"));
  const size_t r = EndRecord(zip);
  const std::string comment = zip.substr(r + 22);
  const uint64_t directory = NumberAt(zip, r + 16, 4);
  const std::string other = ReadFile(MakeZip("OTHER.ZIP", "-0"));
  const DamagedCase cases[] = {
      {"not a ZIP archive", [](const std::string&) { return std::string("just text\r\n"); },
       kZipNoEndRecord},
      {"empty file", [](const std::string&) { return std::string(); }, kZipNoEndRecord},
      {"a lone signature", [](const std::string&) { return std::string("PK\x05\x06"); },
       kZipCutShort},
      {"cut before the end record", [&](const std::string& z) { return z.substr(0, r); },
       kZipNoEndRecord},
      {"cut inside the end record", [&](const std::string& z) { return z.substr(0, r + 12); },
       kZipCutShort},
      {"cut inside the comment", [](const std::string& z) { return z.substr(0, z.size() - 1); },
       kZipCutShort},
      {"one byte appended", [](const std::string& z) { return z + "x"; }, kZipBytesAfterComment},
      {"100 bytes appended", [](const std::string& z) { return z + std::string(100, 'x'); },
       kZipBytesAfterComment},
      {"a signature appended", [](const std::string& z) { return z + "PK\x05\x06"; }, kZipCutShort},
      {"a second archive appended", [&](const std::string& z) { return z + other; },
       kZipNoDirectory},
      {"bytes before the archive", [](const std::string& z) { return std::string(100, 'M') + z; },
       kZipNoDirectory},
      {"comment length one more",
       [&](const std::string& z) { return Patched(z, r + 20, comment.size() + 1, 2); },
       kZipCutShort},
      {"comment length one less",
       [&](const std::string& z) { return Patched(z, r + 20, comment.size() - 1, 2); },
       kZipBytesAfterComment},
      {"disk number 1", [&](const std::string& z) { return Patched(z, r + 4, 1, 2); },
       kZipMultiDisk},
      {"directory on disk 1", [&](const std::string& z) { return Patched(z, r + 6, 1, 2); },
       kZipMultiDisk},
      {"entries on this disk differ", [&](const std::string& z) { return Patched(z, r + 8, 1, 2); },
       kZipMultiDisk},
      {"no entries but a directory",
       [&](const std::string& z) { return Patched(Patched(z, r + 8, 0, 2), r + 10, 0, 2); },
       kZipNoDirectory},
      {"directory offset one more",
       [&](const std::string& z) { return Patched(z, r + 16, directory + 1, 4); }, kZipNoDirectory},
      {"directory size one less",
       [&](const std::string& z) { return Patched(z, r + 12, NumberAt(z, r + 12, 4) - 1, 4); },
       kZipNoDirectory},
      {"directory signature damaged",
       [&](const std::string& z) { return Patched(z, directory + 2, 9, 1); }, kZipNoDirectory},
      {"old comment holds an end record",
       [&](const std::string& z) {
         const std::string fake = std::string("PK\x05\x06", 4) + std::string(18, '\0');
         return Patched(z.substr(0, r + 22) + "xy" + fake, r + 20, 2 + fake.size(), 2);
       },
       kZipNoDirectory},
  };
  ExpectLeftAlone(zip, cases, dir_ / "DAMAGED.ZIP");
}

TEST_F(ZipCommentTest, DamagedZip64ArchivesAreLeftByteForByte) {
  const std::string zip = ReadFile(MakeZip("BASE64.ZIP", "-fz", "an old comment\n"));
  const size_t r = EndRecord(zip);
  const size_t locator = r - 20;
  const uint64_t record = NumberAt(zip, locator + 8, 8);
  ASSERT_EQ(zip.substr(record, 4), "PK\x06\x06");
  const DamagedCase cases[] = {
      {"locator points one byte further",
       [&](const std::string& z) { return Patched(z, locator + 8, record + 1, 8); },
       kZipBadZip64Record},
      {"locator points past the end",
       [&](const std::string& z) { return Patched(z, locator + 8, ~uint64_t{0}, 8); },
       kZipBadZip64Record},
      {"ZIP64 record signature damaged",
       [&](const std::string& z) { return Patched(z, record + 3, 7, 1); }, kZipBadZip64Record},
      {"ZIP64 record size wrong",
       [&](const std::string& z) { return Patched(z, record + 4, 45, 8); }, kZipBadZip64Record},
      {"two disks", [&](const std::string& z) { return Patched(z, locator + 16, 2, 4); },
       kZipMultiDisk},
      {"ZIP64 record on disk 1",
       [&](const std::string& z) { return Patched(z, record + 16, 1, 4); }, kZipMultiDisk},
      {"ZIP64 directory offset one more",
       [&](const std::string& z) {
         return Patched(z, record + 48, NumberAt(z, record + 48, 8) + 1, 8);
       },
       kZipNoDirectory},
      {"ZIP64 directory size huge",
       [&](const std::string& z) { return Patched(z, record + 40, ~uint64_t{0}, 8); },
       kZipNoDirectory},
  };
  ExpectLeftAlone(zip, cases, dir_ / "DAMAGED.ZIP");
}

// Cut at every length, an archive is never whole at its end.
TEST_F(ZipCommentTest, CutAtEveryLengthIsLeftAsItIs) {
  for (const std::string options : {"-9", "-fz"}) {
    const std::string zip = ReadFile(MakeZip("CUT" + options + ".ZIP", options, "comment\n"));
    const std::string path = dir_ / "CUT.ZIP";
    for (size_t length = 0; length < zip.size(); ++length) {
      WriteFile(path, zip.substr(0, length));
      EXPECT_EQ(Outcome(path), ZipStamp::kZipError) << options << " cut to " << length;
      ASSERT_EQ(ReadFile(path), zip.substr(0, length)) << options << " cut to " << length;
    }
  }
}

// A stamp killed between its comment and its length leaves the old length
// with exactly the new comment after it. The archive is readable as it is;
// a run with that comment as its banner writes the length and no more.
TEST_F(ZipCommentTest, AStampKilledBeforeItsLengthIsFinished) {
  const std::string longBanner = "LONG" + std::string(12000, 'L') + "\r\n";
  for (const std::string options : {"-0", "-9", "-fz"}) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"", kBanner},
                                   {"old\r\n", kBanner},
                                   {"SHORT\r\n", longBanner}}) {
      SCOPED_TRACE(options + " from " + std::to_string(from.size()) + " to " +
                   std::to_string(to.size()) + " bytes");
      const std::string path = MakeZip("KILLED.ZIP", options);
      ZipBanner = from;
      ASSERT_NE(Outcome(path), ZipStamp::kZipError);
      const std::vector<std::string> states = StatesOnTheWay(ReadFile(path), to);
      const std::string killed = states[states.size() - 2];
      WriteFile(path, killed);
      ASSERT_EQ(ReadZip(path).UnzipTest, 0);
      ZipBanner = to;
      // A dry run says that it would stamp, and writes nothing.
      EXPECT_EQ(StampZipComment(path, true).Outcome, ZipStamp::kStamped);
      EXPECT_EQ(ReadFile(path), killed);
      EXPECT_EQ(Outcome(path), ZipStamp::kStamped);
      EXPECT_EQ(ReadFile(path), states.back());
      const ZipReaders read = ReadZip(path);
      EXPECT_EQ(read.UnzipTest, 0);
      EXPECT_EQ(read.Unzipped, AsUnzipShows(to));
      EXPECT_EQ(read.SevenZip, 0);
      EXPECT_EQ(read.Python, "True " + HexBytes(to) + "\n");
      EXPECT_EQ(Outcome(path), ZipStamp::kAlreadyStamped);
      fs::remove(path);
    }
  }
}

// A power cut between two steps of a stamp, or within one, leaves bytes
// after the comment that are this banner's at their places (some still
// NULs), or NULs after a comment of the banner's length. Every such archive
// is readable without a warning, and the next stamp finishes it.
TEST_F(ZipCommentTest, WhatAPowerCutLeavesOfAStampIsFinished) {
  const std::string longer = kBanner + "and an old tail\r\n";
  for (const std::string& from : {std::string(), std::string("old\r\n"), longer}) {
    SCOPED_TRACE(std::to_string(from.size()) + " bytes of old comment");
    const std::string path = MakeZip("CUT.ZIP", "-9");
    ZipBanner = from;
    ASSERT_NE(Outcome(path), ZipStamp::kZipError);
    const std::string zip = ReadFile(path);
    const size_t comment = EndRecord(zip) + 22;
    const std::string head = zip.substr(0, comment);
    std::string withLength = head;
    withLength[comment - 2] = static_cast<char>(kBanner.size() & 0xFF);
    withLength[comment - 1] = static_cast<char>(kBanner.size() >> 8);
    std::vector<std::pair<std::string, std::string>> states;
    if (from.size() < kBanner.size()) {
      // The banner's end written after the old comment, in part or whole,
      // some of it still NULs.
      const std::string rest = kBanner.substr(from.size());
      states.push_back({"half of the banner's end", zip + rest.substr(0, rest.size() / 2)});
      states.push_back({"the banner's end", zip + rest});
      std::string holes = rest;
      for (size_t i = 0; i < holes.size(); i += 3) holes[i] = '\0';
      states.push_back({"the banner's end with NULs", zip + holes});
      states.push_back({"NULs for the banner's end", zip + std::string(rest.size(), '\0')});
    } else {
      // The old comment's end made NULs, then the banner and its length, not
      // yet cut.
      const std::string nuls(from.size() - kBanner.size(), '\0');
      states.push_back(
          {"the old comment's end made NULs", head + from.substr(0, kBanner.size()) + nuls});
      states.push_back({"the banner before the cut", withLength + kBanner + nuls});
    }
    for (const auto& [what, bytes] : states) {
      SCOPED_TRACE(what);
      WriteFile(path, bytes);
      const ZipReaders before = ReadZip(path);
      EXPECT_EQ(before.UnzipTest, 0);
      EXPECT_EQ(before.Python.substr(0, 5), "True ");
      ZipBanner = kBanner;
      EXPECT_EQ(Outcome(path), ZipStamp::kStamped);
      EXPECT_EQ(ReadFile(path), withLength + kBanner);
      EXPECT_EQ(ReadZip(path).Python, "True " + HexBytes(kBanner) + "\n");
    }
    fs::remove(path);
  }
}

// Only the bytes of this run's banner at their places, or NULs, after the
// comment are a stamp to finish. Anything else after the comment, one byte
// off included, and a shorter comment whose old bytes follow it, is left
// byte for byte.
TEST_F(ZipCommentTest, BytesAfterTheCommentThatAreNotThisRunsStampStay) {
  const std::string path = MakeZip("BASE.ZIP", "-9");
  ZipBanner = "old\r\n";
  ASSERT_EQ(Outcome(path), ZipStamp::kStamped);
  const std::string zip = ReadFile(path);
  const size_t comment = EndRecord(zip) + 22;
  auto killedWith = [&](const std::string& text) {
    const std::vector<std::string> states = StatesOnTheWay(zip, text);
    return states[states.size() - 2];
  };
  const std::string killed = killedWith(kBanner);
  ASSERT_EQ(killed.substr(comment), kBanner);
  auto changed = [&](size_t at) {
    std::string bytes = killed;
    bytes[comment + at] ^= 1;
    return bytes;
  };
  // The archive with a longer comment than the banner, shrunk to the banner
  // and killed before the cut: the old comment's last bytes follow.
  ZipBanner = kBanner + "and more\r\n";
  const std::string longer = dir_ / "LONGER.ZIP";
  fs::copy_file(path, longer);
  ASSERT_EQ(Outcome(longer), ZipStamp::kStamped);
  const std::vector<std::string> shrink = StatesOnTheWay(ReadFile(longer), kBanner);
  ZipBanner = kBanner;
  const DamagedCase cases[] = {
      {"a byte in the middle differs",
       [&](const std::string&) { return changed(kBanner.size() / 2); }, kZipBytesAfterComment},
      {"last byte differs", [&](const std::string&) { return changed(kBanner.size() - 1); },
       kZipBytesAfterComment},
      {"one byte more", [&](const std::string&) { return killed + "x"; }, kZipBytesAfterComment},
      {"the comment of another banner",
       [&](const std::string&) { return killedWith(kBanner + "and more\r\n"); },
       kZipBytesAfterComment},
      {"a shorter comment killed before the cut",
       [&](const std::string&) { return shrink[shrink.size() - 2]; }, kZipBytesAfterComment},
  };
  ExpectLeftAlone(zip, cases, dir_ / "DAMAGED.ZIP");
  ASSERT_NE(shrink[shrink.size() - 2], shrink.back());
}

// The new comment length written before a comment that begins with 05h 06h
// would make a signature nearer the end than the record's own.
TEST_F(ZipCommentTest, BannerThatWouldMakeASecondEndRecord) {
  const std::string path = MakeZip("A.ZIP", "-9");
  const std::string before = ReadFile(path);
  ZipBanner = "\x05\x06" + std::string(0x4B50 - 2, 'x');  // length 50h 4Bh: "PK"
  const ZipStampResult result = StampZipComment(path);
  EXPECT_EQ(result.Outcome, ZipStamp::kZipError);
  EXPECT_EQ(result.Code, kZipFalseEndRecord);
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(ZipCommentTest, FilesThatCannotBeOpenedAreDosErrors) {
  const ZipStampResult missing = StampZipComment(dir_ / "MISSING.ZIP");
  EXPECT_EQ(missing.Outcome, ZipStamp::kDosError);
  EXPECT_EQ(missing.Code, 2);
  EXPECT_FALSE(fs::exists(dir_ / "MISSING.ZIP"));
  fs::create_directory(dir_ / "DIR.ZIP");
  EXPECT_EQ(StampZipComment(dir_ / "DIR.ZIP").Code, 5);
  const std::string path = MakeZip("READONLY.ZIP", "-9");
  const std::string before = ReadFile(path);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  const ZipStampResult readOnly = StampZipComment(path);
  EXPECT_EQ(readOnly.Outcome, ZipStamp::kDosError);
  EXPECT_EQ(readOnly.Code, 5);
  EXPECT_EQ(ReadFile(path), before);
}

// A small file system that is full (root only): a comment that does not fit
// is taken back, and the archive is as it was.
TEST_F(ZipCommentTest, FullDiskLeavesTheArchiveAsItWas) {
  const std::string mount = dir_ / "disk";
  fs::create_directory(mount);
  if (RunShell("mount -t tmpfs -o size=256k tmpfs " + ShellQuote(mount)) != 0) {
    GTEST_SKIP() << "cannot mount a small file system here (needs root)";
  }
  const std::string path = mount + "/A.ZIP";
  fs::copy_file(MakeZip("A.ZIP", "-9", "old\n"), path);
  const std::string before = ReadFile(path);
  RunShell("cat /dev/zero > " + ShellQuote(mount + "/filler"));
  ZipBanner = std::string(60000, 'B');
  const ZipStampResult result = StampZipComment(path);
  const std::string after = ReadFile(path);
  RunShell("umount " + ShellQuote(mount));
  EXPECT_EQ(result.Outcome, ZipStamp::kDosError);
  EXPECT_EQ(result.Code, 101);
  EXPECT_EQ(after, before);
}

}  // namespace

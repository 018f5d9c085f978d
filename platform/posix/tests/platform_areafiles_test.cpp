// Files the program writes into download areas: the record files of the
// index open only regular files with a single name, never through a link,
// never waiting on a FIFO and never a device; a new file never takes a name
// that is there already; and the owner and mode of one file go to another.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "platform/posix/tests/posixsupport.h"
#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSize = 13;
const char* const kSecret = "root's secret\n";

class AreaFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(scratch_.Path("area"));
    WriteFile(Victim(), kSecret);
    chmod(Victim().c_str(), 0600);
  }
  std::string Area(const std::string& name) const { return scratch_.Path("area/" + name); }
  std::string Victim() const { return scratch_.Path("victim"); }

  TempDir scratch_;
};

TEST_F(AreaFileTest, RecordFilesOpenNothingButAPlainFile) {
  for (const PlantedCase& c : kPlantedCases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Area("FILES.PNX");
    fs::remove_all(path);
    if (!Plant(c.Kind, path, Victim())) {
      ASSERT_TRUE(c.Kind == Planted::Device && geteuid() != 0) << std::strerror(errno);
      continue;
    }
    const std::string before = DescribeEntry(path);
    DosHandle handle = -1;
    EXPECT_EQ(DosOpenRecords(path, kSize, handle), 5);
    EXPECT_EQ(DosCreateRecords(path, kSize, handle), 5);
    EXPECT_EQ(DescribeEntry(path), before);
    EXPECT_EQ(ReadFile(Victim()), kSecret);
  }
}

// Whether an index file could be made or written is told from what stands
// under its name, without touching it: nothing (in a directory that is
// there) or a plain file can; anything planted, a read-only file or a
// missing directory cannot.
TEST_F(AreaFileTest, AnIndexFileCouldBeMadeOnlyWhereNothingOrAPlainFileStands) {
  const std::string path = Area("FILES.$$$");
  EXPECT_TRUE(DosCanCreateRecords(path));
  EXPECT_FALSE(DosCanCreateRecords(scratch_.Path("gone/FILES.$$$")));
  WriteFile(path, "");
  EXPECT_TRUE(DosCanCreateRecords(path));
  chmod(path.c_str(), 0444);
  EXPECT_FALSE(DosCanCreateRecords(path));
  for (const PlantedCase& c : kPlantedCases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(path);
    if (!Plant(c.Kind, path, Victim())) continue;
    const std::string before = DescribeEntry(path);
    EXPECT_FALSE(DosCanCreateRecords(path));
    EXPECT_EQ(DescribeEntry(path), before);
  }
  EXPECT_EQ(ReadFile(Victim()), kSecret);
}

TEST_F(AreaFileTest, ANewFileNeverTakesANameThatIsThere) {
  for (const PlantedCase& c : kPlantedCases) {
    SCOPED_TRACE(c.Name);
    const std::string path = Area("FILES.PN$");
    fs::remove_all(scratch_.Path("area"));
    fs::create_directory(scratch_.Path("area"));
    if (!Plant(c.Kind, path, Victim())) continue;
    const std::string before = DescribeEntry(path);
    DosHandle handle = -1;
    std::string created;
    ASSERT_EQ(DosCreateNewRecords(path, kSize, created, handle), 0);
    const uint8_t record[kSize] = {5, 'A', '.', 'Z', 'I', 'P'};
    EXPECT_EQ(DosWriteRecord(handle, record), 0);
    EXPECT_EQ(DosClose(handle), 0);
    EXPECT_NE(created, path);
    EXPECT_EQ(fs::path(created).parent_path(), fs::path(path).parent_path());
    EXPECT_EQ(fs::path(created).extension(), ".PN$") << created;
    EXPECT_EQ(ReadFile(created).size(), 13u);
    EXPECT_EQ(DescribeEntry(path), before);
    EXPECT_EQ(ReadFile(Victim()), kSecret);
  }
  fs::remove_all(scratch_.Path("area"));
  fs::create_directory(scratch_.Path("area"));
  DosHandle handle = -1;
  std::string created;
  ASSERT_EQ(DosCreateNewRecords(Area("FILES.PN$"), kSize, created, handle), 0);
  EXPECT_EQ(created, Area("FILES.PN$")) << "the name itself while it is free";
  EXPECT_EQ(DosClose(handle), 0);
}

TEST_F(AreaFileTest, CreateEmptiesOnlyAPlainFile) {
  WriteFile(Area("FILES.$$$"), "old records");
  DosHandle handle = -1;
  ASSERT_EQ(DosCreateRecords(Area("FILES.$$$"), kSize, handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadFile(Area("FILES.$$$")), "");
  // A name swapped between the look and the open is refused: here the FIFO
  // comes first, and the open of it must not wait.
  ASSERT_EQ(mkfifo(Area("FIFO").c_str(), 0600), 0);
  EXPECT_EQ(DosCreateRecords(Area("FIFO"), kSize, handle), 5);
  EXPECT_EQ(DosOpenRecords(Area("missing"), kSize, handle), 2);
}

TEST_F(AreaFileTest, OwnerGroupAndModeGoFromOneFileToAnother) {
  WriteFile(Area("OLD"), "");
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(Area("OLD").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(chmod(Area("OLD").c_str(), root ? 02640 : 0640), 0);
  DosHandle old = -1;
  DosHandle made = -1;
  ASSERT_EQ(DosOpenRecords(Area("OLD"), kSize, old), 0);
  DosFileState state;
  ASSERT_EQ(DosGetFileState(old, state), 0);
  EXPECT_EQ(state.Links, 1u);
  EXPECT_EQ(state.Ours, !root);
  ASSERT_EQ(DosCreateRecords(Area("NEW"), kSize, made), 0);
  EXPECT_EQ(DosSetFileState(made, state), 0);
  EXPECT_EQ(DosClose(made), 0);
  EXPECT_EQ(DosClose(old), 0);
  struct stat info {};
  ASSERT_EQ(stat(Area("NEW").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, root ? 02640u : 0640u) << "set-id bits survive the owner";
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
  EXPECT_EQ(DosGetFileState(0, state), 6);
}

// Run as an ordinary user, the program cannot give a file to another owner:
// the set-id bits of the state do not come with the mode then, or the file
// would run as the program's user.
void SetIdBitsOnlyWithTheirOwner(const std::string& path) {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
  DosHandle file = -1;
  if (DosCreateRecords(path, kSize, file) != 0) _exit(3);
  DosFileState state;
  if (DosGetFileState(file, state) != 0) _exit(4);
  state.Owner = state.Owner + 1;
  state.Group = state.Group + 1;
  state.Mode = 06755;
  if (DosSetFileState(file, state) != 0) _exit(5);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) _exit(6);
  _exit((info.st_mode & 07777) == 0755 ? 0 : 7);
}

TEST_F(AreaFileTest, SetIdBitsOnlyWithTheirOwner) {
  fs::permissions(scratch_.Path("area"), fs::perms::all);
  EXPECT_EXIT(SetIdBitsOnlyWithTheirOwner(Area("MADE")), testing::ExitedWithCode(0), "");
}

// A disk full in a child process: the file size limit makes every write past
// three records fail with EFBIG.
void WriteTenRecordsIntoThree(const std::string& path) {
  signal(SIGXFSZ, SIG_IGN);
  const struct rlimit limit = {3 * kSize, 3 * kSize};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
  DosHandle handle = -1;
  if (DosCreateRecords(path, kSize, handle) != 0) _exit(4);
  const uint8_t record[kSize] = {1, 'A'};
  int first = 0;
  for (int i = 0; i < 10 && first == 0; ++i) first = DosWriteRecord(handle, record);
  const int close = DosClose(handle);
  _exit(first == 0 ? close : first);
}

TEST_F(AreaFileTest, ADiskFullIsReportedByTheCloseAtTheLatest) {
  EXPECT_EXIT(WriteTenRecordsIntoThree(Area("FILES.PNX")), testing::ExitedWithCode(101), "");
}

// Another process (another run) finds the area locked, under any path that
// names the directory, until the lock is let go of.
void TryLocks(const std::string& area, const std::string& link, int expected) {
  if (DosLockArea(area) != expected) _exit(1);
  if (DosLockArea(link) != expected) _exit(2);
  if (DosLockArea(area + "/missing/") != 0) _exit(3);
  _exit(0);
}

TEST_F(AreaFileTest, AnAreaIsLockedForOneRunAtATime) {
  const std::string area = scratch_.Path("area") + "/";
  const std::string link = scratch_.Path("link");
  fs::create_directory_symlink(scratch_.Path("area"), link);
  ASSERT_EQ(DosLockArea(area), 0);
  EXPECT_EXIT(TryLocks(area, link + "/", kDosAreaLocked), testing::ExitedWithCode(0), "");
  DosUnlockArea();
  EXPECT_EXIT(TryLocks(area, link + "/", 0), testing::ExitedWithCode(0), "");
  ASSERT_EQ(DosLockArea(area), 0);
  ASSERT_EQ(DosLockArea(area), 0) << "the run's own lock is let go of first";
  DosUnlockArea();
}

// Once an area has begun, swapping it (or a parent) for a link to another
// directory changes nothing: the search, the index files, erase and rename
// and the archive opens all stay in the directory that was opened.
TEST_F(AreaFileTest, AnAreaIsWorkedThroughTheDirectoryOpenedAtItsStart) {
  const std::string area = scratch_.Path("parent/area") + "/";
  fs::create_directories(scratch_.Path("parent/area"));
  fs::create_directory(scratch_.Path("other"));
  WriteFile(scratch_.Path("parent/area/A.ZIP"), "area's");
  WriteFile(scratch_.Path("parent/area/FILES.PNX"), std::string(kSize, 'x'));
  WriteFile(scratch_.Path("other/A.ZIP"), kSecret);
  WriteFile(scratch_.Path("other/B.ZIP"), kSecret);
  WriteFile(scratch_.Path("other/FILES.PNX"), kSecret);
  const std::string otherBefore = DescribeTree(scratch_.Path("other"));
  ASSERT_EQ(DosLockArea(area), 0);
  fs::rename(scratch_.Path("parent"), scratch_.Path("moved"));
  fs::create_directory(scratch_.Path("parent"));
  fs::create_directory_symlink(scratch_.Path("other"), scratch_.Path("parent/area"));

  DosSearch search;
  ASSERT_EQ(DosFindFirst(area, search), 0);
  std::vector<std::string> found{search.Name};
  while (DosFindNext(search) == 0) found.push_back(search.Name);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"A.ZIP", "FILES.PNX"}));
  DosHandle handle = -1;
  ASSERT_EQ(DosOpenFile(area + "A.ZIP", DosAccess::Update, handle), 0);
  uint8_t byte = 0;
  size_t got = 0;
  EXPECT_EQ(DosReadAt(handle, 0, &byte, 1, got), 0);
  EXPECT_EQ(byte, 'a');
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(DosOpenFile(area + "B.ZIP", DosAccess::State, handle), 2);
  ASSERT_EQ(DosCreateRecords(area + "FILES.PNX", kSize, handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
  std::string created;
  ASSERT_EQ(DosCreateNewRecords(area + "FILES.PN$", kSize, created, handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(DosRename(created, area + "FILES.PNL"), 0);
  EXPECT_EQ(DosErase(area + "A.ZIP"), 0);
  EXPECT_TRUE(DosCanCreateRecords(area + "FILES.PNX"));
  uint16_t attributes = 0;
  EXPECT_EQ(DosGetAttributes(area + "FILES.PNL", attributes), 0);
  DosUnlockArea();

  EXPECT_EQ(DescribeTree(scratch_.Path("other")), otherBefore);
  EXPECT_EQ(ReadFile(scratch_.Path("moved/area/FILES.PNX")), "");
  EXPECT_TRUE(fs::exists(scratch_.Path("moved/area/FILES.PNL")));
  EXPECT_FALSE(fs::exists(scratch_.Path("moved/area/A.ZIP")));
  // After the area, paths are paths again.
  EXPECT_EQ(DosOpenFile(area + "B.ZIP", DosAccess::State, handle), 0);
  EXPECT_EQ(DosClose(handle), 0);
}

// After a packer, the name is asked whether it still names the archive
// that was checked: only the very file, under that one name and not through
// a link, is; whatever took its place is not, inside the area and out.
TEST_F(AreaFileTest, ANameNamesTheOpenFileOnlyWhenItIsThatFile) {
  enum class Then { Kept, Written, Replaced, Linked, SecondName, Removed, Fifo };
  struct NameCase {
    const char* What;
    Then Change;
    bool Names;
  };
  const NameCase cases[] = {
      {"kept", Then::Kept, true},
      {"written in place", Then::Written, true},
      {"a new copy renamed over it", Then::Replaced, false},
      {"a link to it in its place", Then::Linked, false},
      {"a second name", Then::SecondName, false},
      {"removed", Then::Removed, false},
      {"a FIFO in its place", Then::Fifo, false},
  };
  for (bool inArea : {true, false}) {
    for (const NameCase& c : cases) {
      SCOPED_TRACE(std::string(c.What) + (inArea ? ", in the area" : ", by its path"));
      const std::string area = scratch_.Path("area") + "/";
      const std::string path = area + "A.ZIP";
      fs::remove_all(path);
      fs::remove_all(area + "kept");
      WriteFile(path, "archive");
      if (inArea) {
        ASSERT_EQ(DosLockArea(area), 0);
      }
      DosHandle handle = -1;
      ASSERT_EQ(DosOpenFile(path, DosAccess::State, handle), 0);
      switch (c.Change) {
        case Then::Kept:
          break;
        case Then::Written:
          WriteFile(path, "archive with its banner");
          break;
        case Then::Replaced:
          WriteFile(area + "copy", "archive");
          fs::rename(area + "copy", path);
          break;
        case Then::Linked:
          fs::rename(path, area + "kept");
          fs::create_symlink(area + "kept", path);
          break;
        case Then::SecondName:
          fs::create_hard_link(path, area + "kept");
          break;
        case Then::Removed:
          fs::remove(path);
          break;
        case Then::Fifo:
          fs::rename(path, area + "kept");
          ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
          break;
      }
      EXPECT_EQ(DosNamesOpenFile(path, handle), c.Names);
      EXPECT_EQ(DosClose(handle), 0);
      if (inArea) DosUnlockArea();
    }
  }
}

// An area whose directory could not be opened as it began is not found by
// its path later either, when a directory or link comes there meanwhile.
TEST_F(AreaFileTest, AnAreaThatWasMissingStaysMissing) {
  const std::string area = scratch_.Path("late") + "/";
  ASSERT_EQ(DosLockArea(area), 0);
  fs::create_directory_symlink(scratch_.Path("area"), scratch_.Path("late"));
  WriteFile(Area("A.ZIP"), kSecret);
  DosSearch search;
  EXPECT_EQ(DosFindFirst(area, search), 3);
  DosHandle handle = -1;
  EXPECT_NE(DosOpenFile(area + "A.ZIP", DosAccess::State, handle), 0);
  EXPECT_NE(DosCreateRecords(area + "FILES.PNX", kSize, handle), 0);
  EXPECT_NE(DosErase(area + "A.ZIP"), 0);
  EXPECT_FALSE(fs::exists(Area("FILES.PNX")));
  EXPECT_TRUE(fs::exists(Area("A.ZIP")));
  DosUnlockArea();
}

// A root run makes the files of an area with the area directory's owner and
// group, so that the board's user can work on them in a run of its own; a
// file that is there keeps its owner.
TEST_F(AreaFileTest, ARootRunMakesFilesAsTheDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives files away";
  ASSERT_EQ(chown(scratch_.Path("area").c_str(), 65534, 65534), 0);
  WriteFile(Area("FILES.PNX"), "");
  for (bool inArea : {false, true}) {
    SCOPED_TRACE(inArea ? "through the area's directory" : "by path");
    if (inArea) {
      ASSERT_EQ(DosLockArea(scratch_.Path("area") + "/"), 0);
    }
    DosHandle handle = -1;
    std::string created;
    ASSERT_EQ(DosCreateNewRecords(Area("FILES.PN$"), kSize, created, handle), 0);
    EXPECT_EQ(DosClose(handle), 0);
    ASSERT_EQ(DosCreateRecords(Area("FILES.PNL"), kSize, handle), 0);
    EXPECT_EQ(DosClose(handle), 0);
    ASSERT_EQ(DosCreateRecords(Area("FILES.PNX"), kSize, handle), 0);
    EXPECT_EQ(DosClose(handle), 0);
    ASSERT_EQ(DosMakeAppendText(Area("RUN.LOG"), handle), 0);
    EXPECT_EQ(DosClose(handle), 0);
    DosUnlockArea();
    for (const char* name : {"FILES.PN$", "FILES.PNL", "RUN.LOG"}) {
      struct stat info {};
      ASSERT_EQ(stat(Area(name).c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, 65534u) << name;
      EXPECT_EQ(info.st_gid, 65534u) << name;
      fs::remove(Area(name));
    }
    struct stat info {};
    ASSERT_EQ(stat(Area("FILES.PNX").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "a file that is there keeps its owner";
  }
}

// The log is opened through a link only when the link has the owner of its
// target or belongs to the user running the program: no mode appends to,
// empties or makes a file through another user's link.
TEST_F(AreaFileTest, TheLogFollowsOnlyLinksUnderTheOwnerRule) {
  if (geteuid() != 0) GTEST_SKIP() << "the links of another user are made as root";
  const std::string link = Area("RUN.LOG");
  using Open = int (*)(const std::string&, DosHandle&);
  for (Open open : {static_cast<Open>(DosAppendText), static_cast<Open>(DosCreateText),
                    static_cast<Open>(DosMakeAppendText)}) {
    for (const std::string& target : {Victim(), scratch_.Path("missing")}) {
      SCOPED_TRACE(target);
      fs::remove(link);
      fs::create_symlink(target, link);
      ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
      const std::string before = DescribeEntry(Victim());
      DosHandle handle = -1;
      EXPECT_NE(open(link, handle), 0);
      EXPECT_EQ(DescribeEntry(Victim()), before);
      EXPECT_EQ(ReadFile(Victim()), kSecret);
      EXPECT_FALSE(fs::exists(scratch_.Path("missing")));
    }
  }
  // A link of the victim's owner (here root's own) is followed.
  fs::remove(link);
  fs::create_symlink(scratch_.Path("log"), link);
  DosHandle handle = -1;
  ASSERT_EQ(DosMakeAppendText(link, handle), 0);
  EXPECT_EQ(DosWriteLine(handle, "line"), 0);
  EXPECT_EQ(DosClose(handle), 0);
  EXPECT_EQ(ReadFile(scratch_.Path("log")), "line\r\n");
}

}  // namespace

// Files read and written in place on the POSIX platform: the times to the
// nanosecond, and the open of an archive in a download area against planted
// links, hard links, FIFOs, devices and directories, whose victims must stay
// untouched. The shared file code's tests are in platform/tests.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gtest/gtest.h"
#include "platform/dosservices.h"
#include "tests/tempdir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

// Opens, closes again and gives the open's code.
int OpenCode(const std::string& path, DosAccess access) {
  DosHandle handle = -1;
  const int code = DosOpenFile(path, access, handle);
  if (code == 0) {
    EXPECT_EQ(DosClose(handle), 0);
  }
  return code;
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info;
}

// The POSIX host keeps the times to the nanosecond.
TEST(InPlaceFile, TimesToTheNanosecond) {
  TempDir dir;
  const std::string path = dir / "A.ZIP";
  WriteFile(path, "zip");
  DosFileState old;
  old.Modified = 981173106123456789;  // 2001
  old.Accessed = 915148800000000001;  // 1999
  DosHandle file = -1;
  ASSERT_EQ(DosOpenFile(path, DosAccess::State, file), 0);
  EXPECT_EQ(DosSetFileTimes(file, old), 0);
  DosFileState read;
  EXPECT_EQ(DosGetFileState(file, read), 0);
  EXPECT_EQ(DosClose(file), 0);
  EXPECT_EQ(read.Modified, old.Modified);
  EXPECT_EQ(read.Accessed, old.Accessed);
  const struct stat info = StatOf(path);
  EXPECT_EQ(info.st_mtim.tv_sec, 981173106);
  EXPECT_EQ(info.st_mtim.tv_nsec, 123456789);
  EXPECT_EQ(info.st_atim.tv_sec, 915148800);
}

// Links made by the test belong to the user running it, so they may lead
// anywhere; what they lead to must still be a regular file.
TEST(InPlaceFile, OnlyRegularFilesAreOpenedAndNothingIsCreated) {
  TempDir dir;
  const std::string victim = dir / "victim";
  WriteFile(victim, "victim");
  fs::create_directory(dir / "DIR.ZIP");
  ASSERT_EQ(mkfifo((dir / "FIFO.ZIP").c_str(), 0666), 0);
  fs::create_symlink("/dev/zero", dir / "ZERO.ZIP");
  fs::create_symlink("/dev/null", dir / "NULL.ZIP");
  fs::create_symlink(dir / "DIR.ZIP", dir / "TODIR.ZIP");
  fs::create_symlink(dir / "FIFO.ZIP", dir / "TOFIFO.ZIP");
  fs::create_symlink(dir / "gone", dir / "DANGLING.ZIP");
  fs::create_symlink("victim", dir / "RELATIVE.ZIP");
  fs::create_symlink("DIR.ZIP/../victim", dir / "AROUND.ZIP");
  // A second name of a file: a change in place would change it there too.
  WriteFile(dir / "twin", "twin");
  fs::create_hard_link(dir / "twin", dir / "HARD.ZIP");
  fs::create_symlink("HARD.ZIP", dir / "TOHARD.ZIP");
  std::string previous = "victim";
  for (int i = 1; i <= 9; ++i) {
    const std::string name = "CHAIN" + std::to_string(i);
    fs::create_symlink(previous, dir / name);
    previous = name;
  }
  const struct {
    const char* Name;
    int Code;
  } cases[] = {
      {"MISSING.ZIP", 2}, {"DIR.ZIP", 5},      {"FIFO.ZIP", 5},   {"ZERO.ZIP", 5},
      {"NULL.ZIP", 5},    {"TODIR.ZIP", 5},    {"TOFIFO.ZIP", 5}, {"DANGLING.ZIP", 2},
      {"DIR.ZIP/", 5},    {"RELATIVE.ZIP", 0}, {"AROUND.ZIP", 0}, {"CHAIN8", 0},
      {"CHAIN9", ELOOP},  {"HARD.ZIP", 5},
  };
  for (const auto& c : cases) {
    for (DosAccess access : {DosAccess::Update, DosAccess::State}) {
      EXPECT_EQ(OpenCode(dir / c.Name, access), c.Code) << c.Name;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "MISSING.ZIP"));
  EXPECT_FALSE(fs::exists(dir / "gone"));
  EXPECT_EQ(ReadFile(victim), "victim");
  EXPECT_EQ(ReadFile(dir / "twin"), "twin");
}

TEST(InPlaceFile, ReadOnlyFileIsNotOpenedForUpdate) {
  TempDir dir;
  const std::string path = dir / "A.ZIP";
  WriteFile(path, "zip");
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(OpenCode(path, DosAccess::Update), 5);
  EXPECT_EQ(OpenCode(path, DosAccess::State), 0);
}

// Links owned by another user: followed only to a file of that user.
class ForeignLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give links away";
    WriteFile(victim_, "root's secret");
    WriteFile(theirs_, "nobody's file");
    ASSERT_EQ(chown(theirs_.c_str(), kNobody, kNobody), 0);
  }

  // A link at `name` to `target`, owned by nobody.
  std::string ForeignLink(const std::string& name, const std::string& target) {
    const std::string link = dir_ / name;
    fs::create_symlink(target, link);
    EXPECT_EQ(lchown(link.c_str(), kNobody, kNobody), 0);
    return link;
  }

  void ExpectVictimUntouched() {
    EXPECT_EQ(ReadFile(victim_), "root's secret");
    EXPECT_EQ(StatOf(victim_).st_mtim.tv_sec, victimTime_);
  }

  TempDir dir_;
  std::string victim_ = dir_ / "victim";
  std::string theirs_ = dir_ / "theirs";
  time_t victimTime_ = 0;
};

TEST_F(ForeignLinkTest, LinkToAnotherOwnersFileIsRefused) {
  victimTime_ = StatOf(victim_).st_mtim.tv_sec;
  const std::string toVictim = ForeignLink("A.ZIP", victim_);
  const std::string toTheirs = ForeignLink("B.ZIP", theirs_);
  // Root's own link leads on to nobody's link, which leads to root's file.
  fs::create_symlink(toVictim, dir_ / "C.ZIP");
  fs::create_symlink(toTheirs, dir_ / "D.ZIP");
  for (DosAccess access : {DosAccess::Update, DosAccess::State}) {
    EXPECT_EQ(OpenCode(toVictim, access), 5);
    EXPECT_EQ(OpenCode(dir_ / "C.ZIP", access), 5);
    EXPECT_EQ(OpenCode(toTheirs, access), 0);
    EXPECT_EQ(OpenCode(dir_ / "D.ZIP", access), 0);
  }
  ExpectVictimUntouched();
}

// The search reported a regular file; by the time it is opened, an uploader
// has put a link to root's file in its place.
TEST_F(ForeignLinkTest, NameSwappedForALinkAfterTheSearchIsRefused) {
  victimTime_ = StatOf(victim_).st_mtim.tv_sec;
  WriteFile(dir_ / "A.ZIP", "upload");
  DosSearch search;
  ASSERT_EQ(DosFindFirst(dir_.Dir(), search), 0);
  std::string found = search.Name;
  while (found != "A.ZIP" && DosFindNext(search) == 0) found = search.Name;
  ASSERT_EQ(found, "A.ZIP");
  DosFindClose(search);
  fs::remove(dir_ / "A.ZIP");
  ForeignLink("A.ZIP", victim_);
  DosHandle file = -1;
  EXPECT_EQ(DosOpenFile(dir_ / found, DosAccess::Update, file), 5);
  ExpectVictimUntouched();
}

}  // namespace

// End-to-end tests of what strangers leave in download areas under the names
// of the index files: the built program, run as root, writes through no link
// and into nothing but a regular file, never hangs, leaves a victim file
// outside the areas as it was and works the other areas.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

const char* const kIndexNames[] = {"FILES.PNX", "FILES.$$$", "FILES.PN$", "FILES.PNL", "FILES.PL$"};
// The temporary files of the rebuild: a name taken makes the rebuild take another.
bool IsRebuildFile(const std::string& name) {
  return name == "FILES.PN$" || name == "FILES.PL$";
}
// Every area holds a name that "FILES.PNX" can hold and one that only
// "FILES.PNL" can.
const char* const kLongName = "A LONGER NAME.ZIP";
constexpr uid_t kNobody = 65534;

struct PlantedArea {
  std::string Dir;  // without its closing slash
  const char* Object;
  std::string Name;
  std::string Before;  // the planted object as it was
};

class PlantedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the attacks are made on a run as root";
    WriteFile(Victim(), "root's secret\n");
    chmod(Victim().c_str(), 0600);
  }
  std::string Victim() const { return root_ / "victim"; }

  // One area per planted object and index name, and a clean one after them,
  // each with one archive, all owned by `owner`.
  std::vector<PlantedArea> MakeAreas(uid_t owner) {
    std::vector<PlantedArea> areas;
    std::string list;
    int n = 0;
    for (const PlantedCase& planted : kPlantedCases) {
      for (const char* name : kIndexNames) {
        const std::string dir = root_ / ("area" + std::to_string(++n));
        fs::create_directory(dir);
        WriteFile(dir + "/A.ZIP", "archive");
        WriteFile(dir + "/" + kLongName, "archive");
        if (!Plant(planted.Kind, dir + "/" + name, Victim())) {
          fs::remove_all(dir);
          continue;
        }
        areas.push_back({dir, planted.Name, name, ""});
      }
    }
    const std::string clean = root_ / "clean";
    fs::create_directory(clean);
    WriteFile(clean + "/A.ZIP", "archive");
    for (const PlantedArea& area : areas) list += "DOWNLOAD " + area.Dir + "\r\n";
    list += "DOWNLOAD " + clean + "\r\n";
    WriteFile(root_ / "AREAS.CTL", list);
    for (PlantedArea& area : areas) {
      const std::string object = area.Dir + "/" + area.Name;
      // The victim's second name belongs to the victim's owner.
      if (area.Object != std::string("second name of a file")) {
        RunShell("chown -h " + std::to_string(owner) + ":" + std::to_string(owner) + " " +
                 ShellQuote(area.Dir) + " " + ShellQuote(area.Dir + "/A.ZIP") + " " +
                 ShellQuote(area.Dir + "/" + kLongName) + " " + ShellQuote(object));
      }
      area.Before = DescribeEntry(object);
    }
    return areas;
  }

  RunResult Run() {
    // The packer runs as the archive's owner: it may append here.
    WriteFile(root_ / "seen", "");
    chmod((root_ / "seen").c_str(), 0666);
    WriteFile(root_ / "PENNONIX.CTL", "ARC   ZIP echo @NAME@ >>" + root_ / "seen" +
                                          "\r\nFASTER\r\nFILEAREACTL " + root_ / "AREAS.CTL" +
                                          "\r\nLOGFILE " + root_ / "RUN.LOG" +
                                          "\r\nLOGLEVEL 2 new\r\n");
    // A run that hangs on a FIFO or a device is cut off and fails the test.
    return RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), root_.Path().string(), "timeout 60");
  }

  void ExpectAttacksFailed(uid_t owner) {
    const std::vector<PlantedArea> areas = MakeAreas(owner);
    ASSERT_GE(areas.size(), 24u);
    const RunResult run = Run();
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    const std::string seen = ReadFile(root_ / "seen");
    const std::string log = ReadFile(root_ / "RUN.LOG");
    EXPECT_EQ(ReadFile(Victim()), "root's secret\n");
    struct stat victim {};
    ASSERT_EQ(stat(Victim().c_str(), &victim), 0);
    EXPECT_EQ(victim.st_mode & 07777, 0600u);
    EXPECT_EQ(victim.st_uid, 0u);
    for (const PlantedArea& area : areas) {
      SCOPED_TRACE(std::string(area.Object) + " as " + area.Name);
      EXPECT_EQ(DescribeEntry(area.Dir + "/" + area.Name), area.Before);
      const bool unusable = !IsRebuildFile(area.Name);
      const std::string invalid = "! UNGUELTiGES VERZEiCHNiS! [" + area.Dir + "/]\r\n";
      EXPECT_EQ(log.find(invalid) != std::string::npos, unusable) << log;
      EXPECT_EQ(seen.find(area.Dir + "/A.ZIP\n") != std::string::npos, !unusable) << seen;
      EXPECT_EQ(seen.find(area.Dir + "/" + kLongName + "\n") != std::string::npos, !unusable);
      if (area.Name == "FILES.$$$" || area.Name == "FILES.PNL") {
        EXPECT_FALSE(fs::exists(area.Dir + "/FILES.PNX"));
      }
      if (area.Name == "FILES.PNL") {
        EXPECT_FALSE(fs::exists(area.Dir + "/FILES.$$$"));
      }
      if (!unusable) {
        EXPECT_EQ(ReadFile(area.Dir + "/FILES.PNX"), IndexRecord("A.ZIP"));
        EXPECT_EQ(ReadFile(area.Dir + "/FILES.PNL"), "\x11" + std::string(kLongName));
        // The archives, the two index files and what was planted.
        EXPECT_EQ(std::distance(fs::directory_iterator(area.Dir), fs::directory_iterator()), 5)
            << DescribeTree(area.Dir);
      }
    }
    EXPECT_NE(seen.find(root_ / "clean/A.ZIP\n"), std::string::npos) << seen;
    EXPECT_EQ(ReadFile(root_ / "clean/FILES.PNX"), IndexRecord("A.ZIP"));
  }

  TempDir root_;
};

TEST_F(PlantedTest, AreasOfRoot) {
  ExpectAttacksFailed(0);
}

TEST_F(PlantedTest, AreasOfAnUnprivilegedUser) {
  ExpectAttacksFailed(kNobody);
}

// Owner, group and mode as "uid:gid mode".
std::string OwnerAndMode(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return "nothing";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + " " + mode;
}

// A packer writes a new copy of the archive, which would have the mode of
// the umask and, run as root, root's group: the archive gets its owner,
// group and mode back, and the board can still serve it. The packer of a
// user's archive runs as that user in the user's area; root's archive goes to
// a packer only in an area that root alone can write.
TEST_F(PlantedTest, ArchivesKeepTheirOwnerGroupAndMode) {
  const std::string userArea = root_ / "user";
  const std::string rootArea = root_ / "root";
  fs::create_directory(userArea);
  fs::create_directory(rootArea);
  ASSERT_EQ(chown(userArea.c_str(), kNobody, kNobody), 0);
  WriteFile(root_ / "payload.txt", "payload\n");
  const struct {
    const char* Name;
    std::string Area;
    uid_t Owner;
    gid_t Group;
    mode_t Mode;
  } archives[] = {
      {"USER.ZIP", userArea, kNobody, kNobody, 0640},
      {"PUBLIC.ZIP", userArea, kNobody, 0, 0644},
      {"SHARED.ZIP", rootArea, 0, kNobody, 0664},
  };
  for (const auto& a : archives) {
    const std::string path = a.Area + "/" + a.Name;
    ASSERT_EQ(RunZip(path, root_.Path().string(), "payload.txt"), 0);
    ASSERT_EQ(chown(path.c_str(), a.Owner, a.Group), 0);
    ASSERT_EQ(chmod(path.c_str(), a.Mode), 0);
  }
  WriteFile(root_ / "BANNER.TXT", "the board's banner\r\n");
  WriteFile(root_ / "AREAS.CTL", "DOWNLOAD " + userArea + "\r\nDOWNLOAD " + rootArea + "\r\n");
  WriteFile(root_ / "PENNONIX.CTL",
            "BANNERFILE " + root_ / "BANNER.TXT" +
                "\r\nARC   ZIP zip -q -z @NAME@ < @BANNER@\r\nFILEAREACTL " + root_ / "AREAS.CTL" +
                "\r\n");
  const RunResult run =
      RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), root_.Path().string(), "umask 077;");
  EXPECT_EQ(run.ExitCode, 0) << run.Output;
  for (const auto& a : archives) {
    const std::string path = a.Area + "/" + a.Name;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(a.Mode));
    EXPECT_EQ(OwnerAndMode(path),
              std::to_string(a.Owner) + ":" + std::to_string(a.Group) + " " + mode)
        << a.Name;
    EXPECT_NE(ReadFile(path).find("the board's banner"), std::string::npos) << a.Name;
    EXPECT_EQ(RunShell("unzip -tqq " + ShellQuote(path)), 0) << a.Name;
  }
}

// A name swapped for a link or a second name of a victim file after the
// packer: the owner and mode of the archive never go to the victim.
TEST_F(PlantedTest, OwnerAndModeNeverGoToAFileSwappedIn) {
  const std::string area = root_ / "area";
  fs::create_directory(area);
  ASSERT_EQ(chown(area.c_str(), kNobody, kNobody), 0);
  const struct {
    const char* What;
    std::string Swap;  // what the packer leaves under the archive's name
  } cases[] = {
      // The packer runs as the archive's owner, who owns the area too.
      {"a link of the area's owner", "ln -s " + ShellQuote(Victim()) + " @NAME@"},
      // The packer has the archive owner's rights, so root makes the second
      // name beforehand and the packer moves it in.
      {"a second name", "mv " + ShellQuote(area + "/SECOND") + " @NAME@"},
      {"a file of another user", "mv " + ShellQuote(area + "/OTHER") + " @NAME@"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string archive = area + "/A.ZIP";
    fs::remove(archive);
    WriteFile(archive, "archive");
    ASSERT_EQ(chown(archive.c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(chmod(archive.c_str(), 0666), 0);
    fs::remove(area + "/SECOND");
    fs::create_hard_link(Victim(), area + "/SECOND");
    WriteFile(area + "/OTHER", "another user's file");
    ASSERT_EQ(chown((area + "/OTHER").c_str(), 4242, 4242), 0);
    ASSERT_EQ(chmod((area + "/OTHER").c_str(), 0600), 0);
    WriteFile(root_ / "PENNONIX.CTL", "ARC   ZIP rm -f @NAME@ && " + c.Swap + "\r\nLOGFILE " +
                                          root_ / "RUN.LOG" + "\r\nLOGLEVEL 1 new\r\n");
    const RunResult run = RunPennonix(ShellQuote(root_ / "PENNONIX.CTL"), area);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_EQ(ReadFile(root_ / "RUN.LOG"), "") << "the packer itself succeeded";
    EXPECT_EQ(OwnerAndMode(Victim()), "0:0 0600");
    EXPECT_EQ(ReadFile(Victim()), "root's secret\n");
    if (fs::exists(area + "/OTHER")) continue;
    EXPECT_EQ(OwnerAndMode(archive), "4242:4242 0600") << "the other user's file stays theirs";
  }
  fs::remove(area + "/SECOND");
}

}  // namespace

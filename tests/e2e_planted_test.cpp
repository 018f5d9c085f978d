// End-to-end tests of what strangers leave in download areas under the names
// of the index files: the built program, run as root, writes through no link
// and into nothing but a regular file, never hangs, leaves a victim file
// outside the areas as it was and works the other areas.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

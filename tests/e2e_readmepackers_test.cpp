// The packer lines of README.md as a sysop copies them: each one, run by the
// built program on real archives made by Debian's packers, stamps the
// archive and leaves nothing beside it (no backup copy, no temporary file).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/realpackers.h"
#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

// The ARC lines of the README's Linux configuration (before its Windows
// section), with the board's directory as the README writes it.
std::vector<std::string> ReadmePackerLines() {
  std::istringstream readme(ReadFile(std::string(PENNONIX_SOURCE_DIR) + "/README.md"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## Windows", 0) == 0) break;
    if (line.rfind("    ARC   ", 0) == 0) lines.push_back(line.substr(4));
  }
  return lines;
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ReadmePackers, EachLineStampsAndLeavesNothingBesideTheArchive) {
  const std::vector<std::string> lines = ReadmePackerLines();
  ASSERT_FALSE(lines.empty());
  TempDir board;
  const std::string files = board / "files";
  fs::create_directories(files);
  WriteFile(board / "BANNER.TXT", std::string(kBannerText) + "\r\n");
  WriteFile(board / "payload.txt", "payload\n");
  std::string config = "BANNERFILE " + board / "BANNER.TXT" + "\r\n";
  std::set<std::string> archives;
  for (const std::string& line : lines) {
    std::istringstream words(line.substr(6));
    std::string ext;
    words >> ext;
    const RealPacker* packer = RealPackerFor(ext);
    ASSERT_NE(packer, nullptr) << "no test archive for the README's line: " << line;
    config += Replaced(line, "/srv/bbs", board.Path().string()) + "\r\n";
    // A plain name, and one with a blank, a quote and a substitution.
    for (const std::string& base : {std::string("GAME"), std::string("it's $(id) a.b")}) {
      const std::string name = base + "." + ext;
      ASSERT_EQ(MakeRealArchive(*packer, files + "/" + name, board.Path().string(), "payload.txt"),
                0)
          << name;
      archives.insert(name);
    }
  }
  WriteFile(board / "PENNONIX.CTL", config);
  ASSERT_EQ(Names(files), archives);

  const RunResult run =
      RunPennonix("--quiet --strict " + ShellQuote(board / "PENNONIX.CTL"), files);
  EXPECT_EQ(run.ExitCode, 0) << run.Output << run.Errors;
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(Names(files), archives) << "left beside the archives";
  EXPECT_FALSE(fs::exists(board / "BANNER.bak"));
  for (const std::string& name : archives) {
    SCOPED_TRACE(name);
    const RealPacker* packer = RealPackerFor(name.substr(name.rfind('.') + 1));
    const std::string archive = files + "/" + name;
    std::string output;
    EXPECT_TRUE(CarriesBanner(*packer, files + "/" + name, output)) << output;
  }
}

}  // namespace

// The packer lines of README.md as a sysop copies them: each one, run by the
// built program on real archives made by Debian's packers, stamps the
// archive and leaves nothing beside it (no backup copy, no temporary file).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/testsupport.h"

namespace fs = std::filesystem;

namespace {

const char* const kBannerText = "Downloaded from THE TEST BOARD";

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

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// How a packer of the tests makes an archive of one file, tests it, and
// shows what it holds (the banner as its comment or as a member).
struct Packer {
  const char* Ext;
  const char* Make;  // %A the archive, %F the file put in
  const char* Test;
  const char* List;
  const char* Shows;  // what the listing holds once the archive is stamped
};

const Packer kPackers[] = {
    {"ZIP", "zip -q %A %F", "unzip -tqq %A", "unzip -z %A", kBannerText},
    {"ARJ", "arj a -y %A %F", "arj t -y %A", "arj l %A", kBannerText},
    {"7Z", "7zz a -bd %A %F", "7zz t %A", "7zz l %A", "BANNER.TXT"},
    {"LZH", "lha aq %A %F", "lha t %A", "lha l %A", "BANNER.TXT"},
};

const Packer* PackerFor(const std::string& ext) {
  for (const Packer& packer : kPackers) {
    if (ext == packer.Ext) return &packer;
  }
  return nullptr;
}

std::string Command(const char* form, const std::string& archive, const std::string& file = "") {
  return Replaced(Replaced(form, "%A", ShellQuote(archive)), "%F", ShellQuote(file));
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
    const Packer* packer = PackerFor(ext);
    ASSERT_NE(packer, nullptr) << "no test archive for the README's line: " << line;
    config += Replaced(line, "/srv/bbs", board.Path().string()) + "\r\n";
    // A plain name, and one with a blank, a quote and a substitution.
    for (const std::string& base : {std::string("GAME"), std::string("it's $(id) a.b")}) {
      const std::string name = base + "." + ext;
      ASSERT_EQ(
          RunShell("cd " + ShellQuote(board.Path().string()) + " && " +
                   Command(packer->Make, files + "/" + name, "payload.txt") + " >/dev/null 2>&1"),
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
    const Packer* packer = PackerFor(name.substr(name.rfind('.') + 1));
    const std::string archive = files + "/" + name;
    std::string output;
    EXPECT_EQ(RunShell(Command(packer->Test, archive) + " 2>&1", &output), 0) << output;
    EXPECT_EQ(RunShell(Command(packer->List, archive) + " 2>&1", &output), 0) << output;
    EXPECT_NE(output.find(packer->Shows), std::string::npos) << output;
  }
}

}  // namespace

// Tests of the core's layers, read from the #include lines of the sources:
// run/ on top, then archive/, log/ and screen/, then config/, then the
// platform behind platform/dosservices.h. A file that includes one of a
// higher layer, or a circle of includes, knots the core again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/tempdir.h"

namespace {

namespace fs = std::filesystem;

const std::map<std::string, int> kLayers = {
    {"run", 4}, {"archive", 3}, {"log", 3}, {"screen", 3}, {"config", 2}, {"platform", 1},
};

const char* const kCoreFolders[] = {"run", "archive", "log", "screen", "config"};

// The includes that may run up a layer, each for its reason.
const struct {
  const char* File;
  const char* Include;
} kUpwardIncludes[] = {
    // The pass ends the run itself, after its last area or on Esc.
    {"archive/stamprunner.cpp", "run/endofrun.h"},
};

// A module is the pair of a .h and its .cpp: "archive/processedindex".
std::string ModuleOf(const std::string& path) {
  return path.substr(0, path.rfind('.'));
}

std::string FolderOf(const std::string& path) {
  return path.substr(0, path.find('/'));
}

// The files of the core folders below `root`, with the paths that their
// #include "..." lines name.
std::map<std::string, std::vector<std::string>> ReadIncludes(const fs::path& root) {
  std::map<std::string, std::vector<std::string>> includes;
  for (const char* folder : kCoreFolders) {
    if (!fs::is_directory(root / folder)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      const std::string file = std::string(folder) + "/" + entry.path().filename().string();
      std::vector<std::string>& named = includes[file];
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);) {
        const std::size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line.compare(hash, 1, "#") != 0) continue;
        const std::size_t word = line.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos || line.compare(word, 7, "include") != 0) continue;
        const std::size_t open = line.find('"', word);
        const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close != std::string::npos) named.push_back(line.substr(open + 1, close - open - 1));
      }
    }
  }
  return includes;
}

bool MayRunUp(const std::string& file, const std::string& include) {
  for (const auto& allowed : kUpwardIncludes) {
    if (file == allowed.File && include == allowed.Include) return true;
  }
  return false;
}

// Each include that breaks the layers, and each circle of modules, as a line.
std::vector<std::string> LayerFaults(const fs::path& root) {
  std::vector<std::string> faults;
  std::map<std::string, std::set<std::string>> arrows;  // module -> modules it includes
  for (const auto& [file, named] : ReadIncludes(root)) {
    const int layer = kLayers.at(FolderOf(file));
    for (const std::string& include : named) {
      const auto target = kLayers.find(FolderOf(include));
      if (target == kLayers.end()) continue;  // the tests' own headers
      if (target->first == "platform" && include != "platform/dosservices.h") {
        faults.push_back(file + " includes " + include + " behind the platform's door");
      }
      if (target->second > layer && !MayRunUp(file, include)) {
        faults.push_back(file + " includes " + include + " of a higher layer");
      }
      if (ModuleOf(include) != ModuleOf(file)) arrows[ModuleOf(file)].insert(ModuleOf(include));
    }
  }
  // A depth-first walk: an arrow back to a module still on the way is a circle.
  std::map<std::string, int> state;  // 1 on the way, 2 done
  std::vector<std::string> way;
  auto walk = [&](auto& self, const std::string& module) -> void {
    state[module] = 1;
    way.push_back(module);
    for (const std::string& next : arrows[module]) {
      if (state[next] == 1) {
        std::string circle;
        for (auto it = std::find(way.begin(), way.end(), next); it != way.end(); ++it) {
          circle += *it + " -> ";
        }
        faults.push_back("circle: " + circle + next);
      } else if (state[next] == 0) {
        self(self, next);
      }
    }
    way.pop_back();
    state[module] = 2;
  };
  for (const auto& [module, targets] : arrows) {
    if (state[module] == 0) walk(walk, module);
  }
  return faults;
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(LayersTest, TheCoreIncludesOnlyLowerLayers) {
  const fs::path root = PENNONIX_SOURCE_DIR;
  // The sources were found: every core folder holds files that were read.
  const auto includes = ReadIncludes(root);
  for (const char* folder : kCoreFolders) {
    EXPECT_TRUE(std::any_of(includes.begin(), includes.end(), [&](const auto& file) {
      return FolderOf(file.first) == folder;
    })) << folder;
  }
  const std::vector<std::string> faults = LayerFaults(root);
  EXPECT_TRUE(faults.empty()) << Lines(faults);
}

TEST(LayersTest, FindsWhatKnotsTheLayers) {
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, std::string>> Files;  // path, its text
    std::vector<std::string> Faults;
  } cases[] = {
      {"a reader that includes the command line",
       {{"config/reader.cpp", "#include \"config/reader.h\"\n#include \"run/options.h\"\n"},
        {"run/options.h", "#pragma once\n"}},
       {"config/reader.cpp includes run/options.h of a higher layer"}},
      {"an include past the platform's door",
       {{"log/writer.cpp", "#  include \"platform/posix/files.h\"\n"}},
       {"log/writer.cpp includes platform/posix/files.h behind the platform's door"}},
      {"two modules of one layer that include each other",
       {{"archive/pass.cpp", "#include \"archive/index.h\"\n"},
        {"archive/index.cpp", "#include \"archive/pass.h\"\n"}},
       {"circle: archive/index -> archive/pass -> archive/index"}},
      {"a layer that includes only lower ones",
       {{"screen/panel.cpp",
         "#include \"screen/panel.h\"\n#include \"config/settings.h\"\n"
         "// #include \"run/startup.h\" in a comment\n#include <string>\n"}},
       {}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    for (const auto& [path, text] : c.Files) {
      fs::create_directories((dir.Path() / path).parent_path());
      std::ofstream(dir.Path() / path) << text;
    }
    EXPECT_EQ(LayerFaults(dir.Path()), c.Faults) << c.Name;
  }
}

}  // namespace

// tempdir.h: a scratch directory that removes itself, and whole-file reads
// and writes, for the tests of both hosts.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class TempDir {
 public:
  TempDir() {
    // Short, so that paths below it fit the screen's fields; a new name when
    // another test holds this one.
    std::random_device random;
    do {
      path_ =
          std::filesystem::temp_directory_path() / ("pennonix-test-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  // Tests take rights away from files and directories; they get them back
  // so that everything can be removed.
  ~TempDir() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (auto it = fs::recursive_directory_iterator(path_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
      if (!it->is_symlink(ignored)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
      }
    }
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Joined as bytes: a name in code page 437 must not pass through the
  // file system library's conversions.
  std::string Path(const std::string& name) const { return Dir() + name; }
  std::string operator/(const std::string& name) const { return Path(name); }
  // The directory with its closing separator.
  std::string Dir() const {
    return path_.string() + static_cast<char>(std::filesystem::path::preferred_separator);
  }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

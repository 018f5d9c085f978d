// winsupport.h: helpers of the Windows tests: a scratch directory that
// removes itself, whole-file reads and writes, file attributes set through
// cmd.exe's attrib, and a handle reader for the platform's files.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

class ScratchDir {
 public:
  ScratchDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("pnx-win-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directory(path_);
  }
  ~ScratchDir() {
    // Read-only, hidden and system files would stay behind.
    std::system(("attrib -r -h -s \"" + path_.string() + "\\*\" /s /d >NUL 2>NUL").c_str());
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory with its closing backslash.
  std::string Dir() const { return path_.string() + "\\"; }
  std::string Path(const std::string& name) const { return Dir() + name; }
  const std::filesystem::path& Fs() const { return path_; }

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

// Sets or clears attributes through attrib, e.g. "+h" or "+r +s".
inline void Attrib(const std::string& path, const std::string& change) {
  std::system(("attrib " + change + " \"" + path + "\" >NUL").c_str());
}

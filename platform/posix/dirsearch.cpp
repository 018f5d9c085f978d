// dirsearch.cpp: the directory search. Reads the directory entry by entry,
// so memory does not grow with its size, and reports the plain files (after
// following links) whose names do not begin with a dot.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <string>

#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"

namespace {

constexpr int kMaxSearches = 8;

struct OpenSearch {
  DIR* Dir = nullptr;
  std::string Pattern;  // "" for every name
};

OpenSearch gSearches[kMaxSearches];

bool IsPlainFile(DIR* dir, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  return fstatat(dirfd(dir), entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

bool Wanted(const OpenSearch& search, const dirent& entry) {
  if (entry.d_name[0] == '.') return false;
  if (!search.Pattern.empty() && fnmatch(search.Pattern.c_str(), entry.d_name, 0) != 0) {
    return false;
  }
  return IsPlainFile(search.Dir, entry);
}

void CloseSlot(int slot) {
  if (gSearches[slot].Dir != nullptr) closedir(gSearches[slot].Dir);
  gSearches[slot] = OpenSearch{};
}

OpenSearch* SlotOf(const DosSearch& search) {
  if (search.Handle < 0 || search.Handle >= kMaxSearches) return nullptr;
  OpenSearch& slot = gSearches[search.Handle];
  return slot.Dir != nullptr ? &slot : nullptr;
}

}  // namespace

int DosFindFirst(const std::string& pattern, uint16_t, DosSearch& search) {
  HostCheckBreak();
  DosFindClose(search);
  const size_t slash = pattern.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  const std::string names = pattern.substr(slash == std::string::npos ? 0 : slash + 1);
  int slot = 0;
  while (slot < kMaxSearches && gSearches[slot].Dir != nullptr) ++slot;
  if (slot == kMaxSearches) return 4;
  gSearches[slot].Dir = opendir(dir.c_str());
  if (gSearches[slot].Dir == nullptr) return 3;
  if (names != "*.*" && names != "*") gSearches[slot].Pattern = names;
  search.Handle = slot;
  return DosFindNext(search);
}

int DosFindNext(DosSearch& search) {
  HostCheckBreak();
  OpenSearch* open = SlotOf(search);
  if (open == nullptr) return 18;
  // readdir ends with nullptr at the end and on errors (such as a directory
  // deleted meanwhile); either way the search is over.
  while (const dirent* entry = readdir(open->Dir)) {
    if (!Wanted(*open, *entry)) continue;
    search.Name = entry->d_name;
    return 0;
  }
  DosFindClose(search);
  return 18;
}

void DosFindClose(DosSearch& search) {
  if (SlotOf(search) != nullptr) CloseSlot(search.Handle);
  search.Handle = -1;
}

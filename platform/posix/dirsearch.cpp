// dirsearch.cpp: the directory search of the host. Reads the directory entry
// by entry and reports the plain files whose names do not begin with a dot.
// A symbolic link is reported only when it leads to a regular file under
// the owner rule of links in shared directories.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posixhost.h"

namespace {

struct OpenSearch {
  DIR* Dir = nullptr;
  std::string Pattern;  // "" for every name
};

OpenSearch* Open(HostSearch search) {
  return reinterpret_cast<OpenSearch*>(search);
}

bool IsPlainFile(const OpenSearch& search, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  if (fstatat(dirfd(search.Dir), entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  return S_ISLNK(info.st_mode) && PosixLinkLeadsToAFile(dirfd(search.Dir), entry.d_name);
}

bool Wanted(const OpenSearch& search, const dirent& entry) {
  if (entry.d_name[0] == '.') return false;
  if (!search.Pattern.empty() && fnmatch(search.Pattern.c_str(), entry.d_name, 0) != 0) {
    return false;
  }
  return IsPlainFile(search, entry);
}

}  // namespace

int HostOpenSearch(const std::string& pattern, HostSearch& search) {
  const size_t slash = pattern.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  const std::string names = pattern.substr(slash == std::string::npos ? 0 : slash + 1);
  // The area that is being worked is read through its own descriptor.
  const int area = PosixAreaDirectory(dir);
  if (area == kPosixAreaNotOpen) return 3;
  const int fd = area >= 0 ? openat(area, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 3;
  DIR* opened = fdopendir(fd);
  if (opened == nullptr) {
    close(fd);
    return 3;
  }
  OpenSearch* open = new OpenSearch{opened, ""};
  if (names != "*.*" && names != "*") open->Pattern = names;
  search = reinterpret_cast<HostSearch>(open);
  return 0;
}

// readdir ends with nullptr at the end and on errors (such as a directory
// deleted meanwhile); either way the search is over.
bool HostNextFound(HostSearch search, std::string& name) {
  OpenSearch* open = Open(search);
  while (const dirent* entry = readdir(open->Dir)) {
    if (!Wanted(*open, *entry)) continue;
    name = entry->d_name;
    return true;
  }
  return false;
}

void HostCloseSearch(HostSearch search) {
  OpenSearch* open = Open(search);
  closedir(open->Dir);
  delete open;
}

// Every name that the search reports names that file: a name holds no "/".
bool HostNameLeftOut(const std::string&) {
  return false;
}

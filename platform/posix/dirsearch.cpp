// dirsearch.cpp: the directory search of the host. Reads the directory entry
// by entry and reports the plain files whose names do not begin with a dot.
// A symbolic link is reported only when it leads to a regular file under
// the owner rule of links in shared directories.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/posix/posixhost.h"

namespace {

// What one getdents64 reads at most; the buffers are made once and kept for
// the searches after.
constexpr size_t kEntryBufferSize = 32768;

struct OpenSearch {
  int Fd = -1;
  std::vector<char> Entries;
  size_t Next = 0;  // the next entry in Entries, up to Read bytes
  size_t Read = 0;
};

std::vector<std::vector<char>> gSpareBuffers;

OpenSearch* Open(HostSearch search) {
  return reinterpret_cast<OpenSearch*>(search);
}

bool IsPlainFile(const OpenSearch& search, const struct dirent64& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  if (fstatat(search.Fd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISREG(info.st_mode)) return true;
  return S_ISLNK(info.st_mode) && PosixLinkLeadsToAFile(search.Fd, entry.d_name);
}

bool Wanted(const OpenSearch& search, const struct dirent64& entry) {
  if (entry.d_name[0] == '.') return false;
  return IsPlainFile(search, entry);
}

// The next entry of the directory, read a buffer full at a time; nullptr at
// the end and on errors (such as a directory deleted meanwhile): either way
// the search is over.
const struct dirent64* NextEntry(OpenSearch& search) {
  if (search.Next >= search.Read) {
    const ssize_t got = getdents64(search.Fd, search.Entries.data(), search.Entries.size());
    if (got <= 0) return nullptr;
    search.Read = static_cast<size_t>(got);
    search.Next = 0;
  }
  const auto* entry = reinterpret_cast<const struct dirent64*>(search.Entries.data() + search.Next);
  search.Next += entry->d_reclen;
  return entry;
}

}  // namespace

int HostOpenSearch(const std::string& name, HostSearch& search) {
  const std::string dir = name.empty() ? "./" : name;
  // The area that is being worked is read through its own descriptor.
  const int area = PosixAreaDirectory(dir);
  if (area == kPosixAreaNotOpen) return 3;
  const int fd = area >= 0 ? openat(area, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                           : open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 3;
  OpenSearch* open = new OpenSearch;
  open->Fd = fd;
  if (gSpareBuffers.empty()) {
    open->Entries.resize(kEntryBufferSize);
  } else {
    open->Entries = std::move(gSpareBuffers.back());
    gSpareBuffers.pop_back();
  }
  search = reinterpret_cast<HostSearch>(open);
  return 0;
}

bool HostNextFound(HostSearch search, std::string& name) {
  OpenSearch* open = Open(search);
  while (const struct dirent64* entry = NextEntry(*open)) {
    if (!Wanted(*open, *entry)) continue;
    name = entry->d_name;
    return true;
  }
  return false;
}

void HostCloseSearch(HostSearch search) {
  OpenSearch* open = Open(search);
  close(open->Fd);
  gSpareBuffers.push_back(std::move(open->Entries));
  delete open;
}

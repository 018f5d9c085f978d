// cancreate.cpp: whether a file could be created or written at a path,
// decided from what the path names now, without touching it: for reports
// and passes that must leave every file as it is.
#include <string>

#include "platform/dosservices.h"
#include "platform/host.h"

namespace {

// Whether a file could be made new at the path, where nothing stands now:
// its directory is one that this process may create files in.
bool CanMakeIn(const std::string& path) {
  std::string dir;
  std::string name;
  std::string ext;
  DosSplitPath(path, dir, name, ext);
  if (name.empty() && ext.empty()) return false;
  if (dir.empty()) dir = DosCurrentDirectory();
  uint16_t attributes = 0;
  if (DosGetAttributes(dir, attributes) != 0 || (attributes & kAttrDirectory) == 0) return false;
  return HostMayWrite(dir, true);
}

}  // namespace

bool DosCanCreate(const std::string& path) {
  if (path.empty()) return false;
  uint16_t attributes = 0;
  if (DosGetAttributes(path, attributes) == 0) {
    // A directory cannot be written as a file; a read-only file is never
    // opened for writing.
    if ((attributes & (kAttrDirectory | kAttrReadOnly | kAttrVolume)) != 0) return false;
    return HostMayWrite(path, false);
  }
  return CanMakeIn(path);
}

// An index file under the record files' rule: what stands under the name now
// must be a plain file, or nothing. A plain file is opened for reading only
// to be looked at; anything else is only looked at. Where nothing stands,
// only the directory is left to ask.
bool DosCanCreateRecords(const std::string& path) {
  HostFd fd = kNoHostFd;
  const int looked = HostOpenPlainFile(path, HostOpenMode::Read, fd);
  if (looked == 2) return CanMakeIn(path);
  if (looked != 0) return false;
  HostClose(fd);
  return DosCanCreate(path);
}

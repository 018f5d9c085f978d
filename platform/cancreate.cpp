// cancreate.cpp: whether a file could be created or written at a path,
// decided from what the path names now, without touching it: for reports
// and passes that must leave every file as it is.
#include <string>

#include "platform/dosservices.h"
#include "platform/host.h"

bool DosCanCreate(const std::string& path) {
  if (path.empty()) return false;
  uint16_t attributes = 0;
  if (DosGetAttributes(path, attributes) == 0) {
    // A directory cannot be written as a file; a read-only file is never
    // opened for writing.
    if ((attributes & (kAttrDirectory | kAttrReadOnly | kAttrVolume)) != 0) return false;
    return HostMayWrite(path, false);
  }
  std::string dir;
  std::string name;
  std::string ext;
  DosSplitPath(path, dir, name, ext);
  if (name.empty() && ext.empty()) return false;
  if (dir.empty()) dir = DosCurrentDirectory();
  if (DosGetAttributes(dir, attributes) != 0 || (attributes & kAttrDirectory) == 0) return false;
  return HostMayWrite(dir, true);
}

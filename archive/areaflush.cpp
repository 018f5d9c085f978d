// areaflush.cpp: the flushes of a directory's changes, in the order that a
// power cut cannot undo (see areaflush.h).
#include "archive/areaflush.h"

#include "config/runerror.h"
#include "platform/dosservices.h"

namespace {

// What FlushThrough gives when the file cannot be opened so: it is gone, or
// no longer a file the program may touch.
constexpr int kNotOpened = -1;
constexpr int kAccessDenied = 5;

int FlushThrough(const std::string& path, DosAccess access) {
  DosHandle file = -1;
  if (DosOpenFile(path, access, file) != 0) return kNotOpened;
  const int flushed = DosFlush(file);
  CheckIo(DosClose(file));
  return flushed;
}

}  // namespace

// A host may flush only a file opened for writing (Windows): then it is
// opened so, where it may be. An archive that the packer took away, or that
// is no longer a file of the area's rules, is not looked at; its directory
// is flushed all the same.
void FlushPackedArchive(const std::string& area, const std::string& path) {
  int flushed = FlushThrough(path, DosAccess::State);
  if (flushed == kAccessDenied) flushed = FlushThrough(path, DosAccess::Update);
  if (flushed != kNotOpened && flushed != kAccessDenied) CheckIo(flushed);
  CheckIo(DosFlushDirectory(area));
}

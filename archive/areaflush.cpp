// areaflush.cpp: the flushes of a directory's changes, in the order that a
// power cut cannot undo (see areaflush.h).
#include "archive/areaflush.h"

#include <unordered_set>

#include "archive/archivestate.h"
#include "config/runerror.h"
#include "platform/dosservices.h"

namespace {

// The stamps written in place in the current directory and not yet flushed,
// and their paths.
std::vector<InPlaceStamp> gStamps;
std::unordered_set<std::string> gPaths;
// The directory at work when an archive of it awaits its flush with the
// directory's stamps.
std::string gUntouchedArea;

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

// The next step of a stamp whose last one is on the disk now.
ZipStampResult NextStep(const std::string& path) {
  CheckedFile checked;
  if (const int refused = OpenCheckedArchive(checked, path, true)) {
    return {ZipStamp::kDosError, refused};
  }
  ZipStampResult result = StampOpenZipStep(checked.Handle, true);
  // Found whole (another run finished it): nothing more to flush.
  if (result.Outcome == ZipStamp::kAlreadyStamped) result = {};
  const bool failed =
      result.Outcome == ZipStamp::kZipError || result.Outcome == ZipStamp::kDosError;
  // KEEPDATE's times go back before the flush that makes the step durable.
  if (!failed) RestoreArchiveState(checked, path, true);
  CloseCheckedArchive(checked);
  return result;
}

}  // namespace

void NoteInPlaceStamp(const InPlaceStamp& stamp) {
  gStamps.push_back(stamp);
  gPaths.insert(stamp.Archive.Path);
}

bool HasInPlaceStamp(const std::string& path) {
  return gPaths.count(path) != 0;
}

void NoteUntouchedArchive(const std::string& area) {
  gUntouchedArea = area;
}

AreaFlushResult FlushAreaChanges() {
  AreaFlushResult result;
  std::vector<InPlaceStamp> stamps;
  stamps.swap(gStamps);
  gPaths.clear();
  // The stamps' first flush takes the untouched archives along.
  std::string untouched;
  untouched.swap(gUntouchedArea);
  if (stamps.empty() && !untouched.empty()) CheckIo(DosFlushArea(untouched));
  for (int flushes = 1; !stamps.empty(); ++flushes) {
    if (const int error = DosFlushArea(stamps.front().Archive.Area)) {
      // Nothing of these steps is known to be on the disk: none of the
      // stamps counts, and the next run finishes them.
      for (InPlaceStamp& stamp : stamps) {
        stamp.Result = {ZipStamp::kDosError, error};
        result.Failed.push_back(stamp);
      }
      return result;
    }
    std::vector<InPlaceStamp> next;
    for (InPlaceStamp& stamp : stamps) {
      if (stamp.Result.Outcome != ZipStamp::kPending) {
        result.Stamped.push_back(stamp);
        continue;
      }
      stamp.Result = flushes == kZipStampMostSteps
                         ? ZipStampResult{ZipStamp::kZipError, kZipBytesAfterComment}
                         : NextStep(stamp.Archive.Path);
      if (stamp.Result.Outcome == ZipStamp::kZipError ||
          stamp.Result.Outcome == ZipStamp::kDosError) {
        result.Failed.push_back(stamp);
      } else {
        next.push_back(stamp);
      }
    }
    stamps.swap(next);
  }
  return result;
}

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

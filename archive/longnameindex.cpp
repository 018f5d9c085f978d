// longnameindex.cpp: "FILES.PNL", read and written as a file of one-byte
// records, so that it gets the same safe opens as the other index files:
// only a plain file with one name, never through a link, never a FIFO or a
// device.
#include "archive/longnameindex.h"

#include "archive/indexname.h"
#include "archive/nameset.h"
#include "config/runerror.h"
#include "config/texthelpers.h"

namespace {

constexpr int kFileNotFound = 2;

// The directory whose index was prepared last, with its closing separator;
// whether it had a "FILES.PNL" then, and its owner and mode.
std::string gDir;
bool gHadLongNames = false;
DosFileState gLongNamesState;
// Whether a name of it was dropped or is written in another form.
bool gChanged = false;

std::string LongNamesPath() {
  return gDir + kLongNamesFileName;
}

// Whether a "FILES.PNX" record holds the name: then it has no place here.
bool HasShortForm(const std::string& name) {
  std::string codePage;
  return IndexRecordName(name, codePage);
}

// The name of a record whose archive still exists, or "" for one that is
// gone or belongs into "FILES.PNX". A record that is not UTF-8 is read as
// code page 437 first, as earlier Windows versions wrote it, then as the
// bytes of a POSIX name. `dropGone` as for PrepareIndex.
std::string SurvivingName(const std::string& stored, bool dropGone) {
  if (!DosIsUtf8(stored)) {
    const std::string name = DosNameFromCodePage(stored);
    if (!HasShortForm(name) && FileExists(gDir + name)) return name;
  } else if (HasShortForm(stored)) {
    return std::string();
  }
  // A name in the one form needs no look-up now: a pass drops it at the end
  // of its listing when its archive is gone.
  if (!dropGone || DosIsUtf8(stored)) return stored;
  return FileExists(gDir + stored) ? stored : std::string();
}

constexpr int kReadPastEnd = 100;

// Each record is at least a length byte and one name byte long.
IndexFileRead ReadLongNames(DosHandle file, bool dropGone) {
  int64_t size = 0;
  CheckIo(DosFileSize(file, size));
  if (MoreRecordsThanNames(gDir, size / 2)) return IndexFileRead::kDamaged;
  uint8_t name[kLongNameCapacity];
  for (;;) {
    if (DosBreakPending()) return IndexFileRead::kBroken;
    bool eof = true;
    CheckIo(DosRecordEof(file, eof));
    if (eof) return IndexFileRead::kRead;
    uint8_t length = 0;
    CheckIo(DosReadRecord(file, &length));
    if (length == 0) return IndexFileRead::kDamaged;
    const int read = DosReadRecords(file, name, length);
    if (read == kReadPastEnd) return IndexFileRead::kDamaged;
    CheckIo(read);
    const std::string found(reinterpret_cast<const char*>(name), length);
    const std::string survivor = SurvivingName(found, dropGone);
    if (survivor != found) gChanged = true;
    if (!survivor.empty()) AddToNameSet(survivor);
  }
}

}  // namespace

IndexFileRead PrepareLongNames(const std::string& dir, bool dropGone) {
  gDir = dir;
  gHadLongNames = false;
  gChanged = false;
  DosHandle file = -1;
  const int opened = DosOpenRecords(LongNamesPath(), 1, file);
  if (opened == kFileNotFound) return IndexFileRead::kRead;
  if (opened != 0) return IndexFileRead::kUnusable;
  gHadLongNames = true;
  CheckIo(DosGetFileState(file, gLongNamesState));
  const IndexFileRead read = ReadLongNames(file, dropGone);
  CheckIo(DosClose(file));
  return read;
}

void RebuildLongNames(const std::string& dir, const DosFileState& indexState,
                      bool (*gone)(const std::string& name)) {
  gDir = dir;
  DosHandle file = -1;
  std::string newPath;
  uint32_t cursor = 0;
  std::string name;
  while (NextInNameSet(cursor, name)) {
    if (HasShortForm(name)) continue;  // in "FILES.PNX"
    if (gone(name)) continue;
    if (file == -1) {
      CheckIo(DosCreateNewRecords(gDir + "FILES.PL$", 1, newPath, file));
    }
    const uint8_t length = static_cast<uint8_t>(name.size());
    CheckIo(DosWriteRecord(file, &length));
    CheckIo(DosWriteRecords(file, reinterpret_cast<const uint8_t*>(name.data()), length));
  }
  if (file == -1) {
    // No long name is left: a directory without them has no "FILES.PNL".
    if (!gHadLongNames) return;
    const int erased = DosErase(LongNamesPath());
    if (erased != kFileNotFound) CheckIo(erased);
    return;
  }
  // On the disk before its name, as the index.
  CheckIo(DosFlushRecords(file));
  CheckIo(DosSetFileState(file, gHadLongNames ? gLongNamesState : indexState));
  CheckIo(DosClose(file));
  CheckIo(DosRename(newPath, LongNamesPath()));
}

bool LongNamesChanged() {
  return gChanged;
}

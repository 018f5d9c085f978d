// processedindex.cpp: the fast-mode index. Besides the records on disk, every
// name of the directory's index is held in the compact name set, so a lookup
// costs the same however long the index is. Names longer than a record holds
// are kept in "FILES.PNL" beside it. The new index is written under a
// temporary name and put in place of "FILES.PNX" in one step, so a failure
// while it is written never costs the entries already recorded.
//
// An index file that is not whole records (planted by an uploader, or left
// by a crash) is damaged: the directory is worked as if it had no index, and
// the rebuild writes a whole one again. Records are written straight to the
// disk, so a full disk stops the run at the first one that does not fit;
// the names done before it are then put into "FILES.PNX" where it stands.
//
// Strangers fill the download areas. The index files are opened only as
// regular files (never through a link, never a FIFO or a device), the
// temporary file is made new under a name that nothing else in the
// directory holds, and the new "FILES.PNX" keeps the owner and mode of the
// one it replaces.
//
// A pass looks up no archive of an entry while the index is read: the names
// its listing finds are counted against the index's, and only when some
// entry was not found (an archive deleted, or one the listing leaves out)
// are the entries looked up, at the end of the listing, to drop those whose
// archives are gone. A pass over a directory in which nothing changed thus
// costs no look-up of any name beyond what the listing itself needs.
//
// A directory in which nothing changed is not written at all: the companion
// file is made only for the first record it must hold, and the index is
// rebuilt only when an entry was added or dropped or the index was made. A
// new index reaches the disk before it is renamed into place, and the rename
// before the run goes on.
//
// The names are held once, in the name set. Of the old entries beyond the
// table only which records of "FILES.PNX" they are is kept (a bit for each
// record), and the few that are written in another form than they were read
// whole; they are read again from the open "FILES.PNX" when they must be
// written, which a directory in which nothing changed never needs.
#include "archive/processedindex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "archive/longnameindex.h"
#include "archive/nameset.h"
#include "config/configfile.h"
#include "config/runerror.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"

IndexName IndexTable[kIndexTableSize + 1];
int IndexCount = 0;
IndexName IndexBuffer;

namespace {

// How many records the rebuild copies in one read and one write.
constexpr int kCopyRecords = 1024;
// The records of one such read and write.
uint8_t gCopyChunk[kCopyRecords * kIndexRecordSize];

// The directory whose index is open, with its closing separator.
std::string gDir;
DosHandle gIndexFile = -1;
DosHandle gTempIndexFile = -1;
// The index file that was found damaged when the directory was prepared.
const char* gDamagedFile = nullptr;
// How many records "FILES.$$$" holds before the first name done in the pass.
int64_t gOldTempRecords = 0;
// The old entries beyond the table, written to "FILES.$$$" in one go when
// it is made (or straight into the new index when only entries were
// dropped), from the records of "FILES.PNX" they stand in.
struct OverflowRecord {
  // For each record read from "FILES.PNX", in file order: whether it is one
  // of them.
  std::vector<bool> Kept;
  int64_t Count = 0;
  // Those written in another form than they were read, by record number,
  // as they are written.
  std::vector<std::pair<int64_t, std::array<uint8_t, kIndexRecordSize>>> Rewritten;
};
OverflowRecord gOverflow;
// Whether the index is the run's, which writes (the dry run's writes
// nothing).
bool gWritable = false;
// Whether the index must be written anew: an entry was added or dropped or
// is written in another form, an index file was made or found damaged.
bool gChanged = false;
// Whether the pass drops the entries of archives that are gone; how many
// names the index files brought, and how many of them the listing found.
bool gDropGone = false;
uint32_t gIndexNames = 0;
uint32_t gListedNames = 0;
// The keys (DosNameKey where letter case does not count) of the entries
// found gone at the end of the listing.
std::set<std::string> gGone;

// The name as the file system compares it.
std::string NameKey(const std::string& name) {
  return DosNamesIgnoreCase() ? DosNameKey(name) : name;
}

std::string IndexPath() {
  return gDir + "FILES.PNX";
}

std::string TempIndexPath() {
  return gDir + "FILES.$$$";
}

std::string RecordName(const uint8_t* record) {
  return std::string(reinterpret_cast<const char*>(record + 1), record[0]);
}

// The name of an entry, or "" for one that is gone (`dropGone` as for
// PrepareIndex). A record holds the name in code page 437; one that an
// earlier version wrote holds the name's own bytes (UTF-8), which count too.
std::string SurvivingName(const std::string& stored, bool dropGone) {
  const std::string name = DosNameFromCodePage(stored);
  // A name that reads the same in both forms needs no look-up now (a pass
  // drops it at the end of its listing when its archive is gone); only one
  // whose two readings differ is looked up, to tell which of them it is.
  if (name == stored) return name;
  if (FileExists(gDir + name)) return name;
  if (FileExists(gDir + stored)) return stored;
  return dropGone ? std::string() : name;
}

// Whether the record names an entry found gone at the end of the listing.
bool RecordGone(const uint8_t* record) {
  return !gGone.empty() && gGone.count(NameKey(DosNameFromCodePage(RecordName(record)))) != 0;
}

// Keeps an old entry whose archive still exists: the first 300 in memory,
// the rest for the companion file. An entry in the old form is written in
// code page 437 from now on, or, when the code page cannot hold it, left to
// "FILES.PNL". Whether the record is one of those beyond the table.
bool KeepEntry(bool dropGone, int64_t record) {
  const uint8_t length = IndexBuffer[0];
  if (length == 0) {
    gChanged = true;
    return false;
  }
  const std::string stored = RecordName(IndexBuffer);
  const std::string name = SurvivingName(stored, dropGone);
  if (name.empty()) {
    gChanged = true;
    return false;
  }
  std::string codePage;
  bool beyondTable = false;
  if (!IndexRecordName(name, codePage)) {
    gChanged = true;  // it moves to "FILES.PNL"
  } else {
    const bool rewritten = codePage != stored;
    if (rewritten) gChanged = true;
    IndexBuffer[0] = static_cast<uint8_t>(codePage.size());
    std::memcpy(IndexBuffer + 1, codePage.data(), codePage.size());
    if (IndexCount < kIndexTableSize) {
      std::memcpy(IndexTable[++IndexCount], IndexBuffer, codePage.size() + 1u);
    } else {
      beyondTable = true;
      ++gOverflow.Count;
      if (rewritten) {
        gOverflow.Rewritten.emplace_back(record, std::array<uint8_t, kIndexRecordSize>{});
        std::memcpy(gOverflow.Rewritten.back().second.data(), IndexBuffer, kIndexRecordSize);
      }
    }
  }
  AddToNameSet(name);
  return beyondTable;
}

// Reads "FILES.PNX" record by record, looking for a break at each one;
// `dropGone` as for PrepareIndex.
IndexFileRead ReadEntries(bool dropGone) {
  int64_t size = 0;
  CheckIo(DosFileSize(gIndexFile, size));
  if (size % kIndexRecordSize != 0 || MoreRecordsThanNames(gDir, size / kIndexRecordSize)) {
    return IndexFileRead::kDamaged;
  }
  gOverflow.Kept.reserve(static_cast<size_t>(size / kIndexRecordSize));
  for (int64_t record = 0;; ++record) {
    if (DosBreakPending()) return IndexFileRead::kBroken;
    bool eof = true;
    CheckIo(DosRecordEof(gIndexFile, eof));
    if (eof) return IndexFileRead::kRead;
    CheckIo(DosReadRecord(gIndexFile, IndexBuffer));
    if (IndexBuffer[0] > kIndexNameCapacity) return IndexFileRead::kDamaged;
    gOverflow.Kept.push_back(KeepEntry(dropGone, record));
  }
}

// Writes the old entries beyond the table to `to`, in their order, read
// again from "FILES.PNX": all the records read there before are read, so
// that the file stands at the end it had, where a stop appends what was
// done. A read that fails closes it, so that nothing is appended at a place
// within it. The first error is returned.
int WriteOverflow(DosHandle to) {
  if (gOverflow.Count == 0) return 0;
  if (int error = DosRewind(gIndexFile)) return error;
  const int64_t records = static_cast<int64_t>(gOverflow.Kept.size());
  size_t rewritten = 0;
  int writeError = 0;
  for (int64_t at = 0; at < records;) {
    const int count = static_cast<int>(std::min<int64_t>(records - at, kCopyRecords));
    if (int error = DosReadRecords(gIndexFile, gCopyChunk, count)) {
      DosClose(gIndexFile);
      gIndexFile = -1;
      return writeError != 0 ? writeError : error;
    }
    // The kept records of the chunk are moved to its front; those found
    // gone at the end of the listing drop out.
    int kept = 0;
    for (int i = 0; i < count; ++i, ++at) {
      if (!gOverflow.Kept[static_cast<size_t>(at)]) continue;
      uint8_t* place = gCopyChunk + kept * kIndexRecordSize;
      if (rewritten < gOverflow.Rewritten.size() && gOverflow.Rewritten[rewritten].first == at) {
        std::memcpy(place, gOverflow.Rewritten[rewritten++].second.data(), kIndexRecordSize);
      } else {
        std::memmove(place, gCopyChunk + i * kIndexRecordSize, kIndexRecordSize);
      }
      if (!RecordGone(place)) ++kept;
    }
    if (writeError == 0 && kept > 0) writeError = DosWriteRecords(to, gCopyChunk, kept);
  }
  return writeError;
}

// Makes the companion file when the first record must go into it, with the
// old entries beyond the table first; one that a killed run left is emptied.
// The error of the write of those entries is the caller's.
int MakeTempIndex() {
  if (gTempIndexFile != -1) return 0;
  CheckIo(DosCreateRecords(TempIndexPath(), kIndexRecordSize, gTempIndexFile));
  gOldTempRecords = gOverflow.Count;
  const int error = WriteOverflow(gTempIndexFile);
  gOverflow = OverflowRecord();
  return error;
}

// Gives the directory's index up before anything was read from it: the
// files that were made for it are taken away again.
bool GiveUpIndex(bool indexMade) {
  if (gIndexFile != -1) CheckIo(DosClose(gIndexFile));
  gIndexFile = -1;
  if (gTempIndexFile != -1) {
    CheckIo(DosClose(gTempIndexFile));
    CheckIo(DosErase(TempIndexPath()));
  }
  gTempIndexFile = -1;
  if (indexMade) CheckIo(DosErase(IndexPath()));
  return false;
}

// Copies the records of one file from the first-th (counted from 0) on to
// the current position of another, many at a time, leaving out those before
// the `checkBelow`-th that name an entry found gone; the last record copied
// stays in IndexBuffer, as if each had been read through it.
int CopyRecords(DosHandle from, int64_t first, DosHandle to, int64_t checkBelow = 0) {
  int64_t size = 0;
  if (int error = DosFileSize(from, size)) return error;
  if (int error = DosRewind(from)) return error;
  int64_t left = size / kIndexRecordSize;
  for (int64_t done = 0; left > 0;) {
    const int count = static_cast<int>(std::min<int64_t>(left, kCopyRecords));
    if (int error = DosReadRecords(from, gCopyChunk, count)) return error;
    left -= count;
    const int64_t skip = std::max<int64_t>(0, std::min<int64_t>(count, first - done));
    int kept = count;
    if (done < checkBelow) {
      // The old entries: those that are gone drop out.
      kept = static_cast<int>(skip);
      for (int r = kept; r < count; ++r) {
        uint8_t* record = gCopyChunk + r * kIndexRecordSize;
        if (done + r < checkBelow && RecordGone(record)) continue;
        if (r != kept) std::memmove(gCopyChunk + kept * kIndexRecordSize, record, kIndexRecordSize);
        ++kept;
      }
    }
    done += count;
    if (skip == kept) continue;
    if (int error = DosWriteRecords(to, gCopyChunk + skip * kIndexRecordSize,
                                    kept - static_cast<int>(skip))) {
      return error;
    }
    std::memcpy(IndexBuffer, gCopyChunk + (kept - 1) * kIndexRecordSize, kIndexRecordSize);
  }
  return 0;
}

// At the end of a pass's listing: when the listing did not find every name
// of the index, each is looked up, and those whose archives are gone (no
// file, or a directory, under the name) are marked to drop out of the
// rebuild.
void FindGoneEntries() {
  gGone.clear();
  if (!gDropGone || gListedNames == gIndexNames) return;
  uint32_t cursor = 0;
  std::string name;
  for (uint32_t n = 0; n < gIndexNames && NextInNameSet(cursor, name); ++n) {
    // A break is answered at once: the entries stay, the next pass drops
    // those that are gone.
    if (DosBreakPending()) {
      gGone.clear();
      return;
    }
    if (!FileExists(gDir + name)) gGone.insert(NameKey(name));
  }
  if (gGone.empty()) return;
  gChanged = true;
  int kept = 0;
  for (int i = 1; i <= IndexCount; ++i) {
    if (RecordGone(IndexTable[i])) continue;
    if (++kept != i) std::memcpy(IndexTable[kept], IndexTable[i], kIndexRecordSize);
  }
  IndexCount = kept;
}

// Whether the long name is that of an entry found gone.
bool LongNameGone(const std::string& name) {
  return !gGone.empty() && gGone.count(NameKey(name)) != 0;
}

// The run stops because an index record did not fit (a full disk, a size
// limit): the names done in this pass go to the end of the old "FILES.PNX"
// in place, where the room left in its last block often holds them (a
// damaged one, which holds nothing worth keeping, is emptied for them), so
// that the archives stamped before the stop stay recorded (unless a read of
// it failed, which closed it: it stays as it was). What does not fit is
// taken back; the companion file goes. The stop's own error is the one
// the run ends with, so nothing here raises another. `failed` is the record
// that could not be written to the companion file, when that was the stop.
void KeepRecordedOnStop(const uint8_t* failed) {
  if (gTempIndexFile == -1) return;
  if (gIndexFile != -1 && gDamagedFile == kIndexFileName) {
    DosClose(gIndexFile);
    if (DosCreateRecords(IndexPath(), kIndexRecordSize, gIndexFile) != 0) gIndexFile = -1;
  }
  if (gIndexFile != -1) {
    uint8_t record[kIndexRecordSize];
    if (failed != nullptr) std::memcpy(record, failed, sizeof record);
    if (CopyRecords(gTempIndexFile, gOldTempRecords, gIndexFile) == 0 && failed != nullptr) {
      DosWriteRecord(gIndexFile, record);
    }
    DosClose(gIndexFile);
  }
  DosClose(gTempIndexFile);
  DosErase(TempIndexPath());
  gIndexFile = -1;
  gTempIndexFile = -1;
}

// Ends the run with the error of an index write that failed, after keeping
// what can be kept.
void StopOnFailedWrite(int error, const uint8_t* failed = nullptr) {
  if (error == 0) return;
  const std::string file = DosLastFailedFile();
  KeepRecordedOnStop(failed);
  CheckIo(error, file);
}

// Both index files read into memory, after "FILES.PNX" was opened (or not
// found, for the dry run's); false when the index is given up: a
// "FILES.PNL" that is not a plain file, or a break while they were read
// (before anything was written: the run ends without a rebuild, which would
// drop the entries not read yet). A damaged file leaves the index empty.
bool ReadIndexFiles(bool made, bool dropGone) {
  const IndexFileRead longNames = PrepareLongNames(gDir, dropGone);
  if (longNames == IndexFileRead::kUnusable) return GiveUpIndex(made);
  const IndexFileRead index = gIndexFile == -1 ? IndexFileRead::kRead : ReadEntries(dropGone);
  if (index == IndexFileRead::kBroken || longNames == IndexFileRead::kBroken) {
    return GiveUpIndex(made);
  }
  if (index == IndexFileRead::kDamaged || longNames == IndexFileRead::kDamaged) {
    gDamagedFile = index == IndexFileRead::kDamaged ? kIndexFileName : kLongNamesFileName;
    gChanged = true;
    IndexCount = 0;
    ClearNameSet();
    gOverflow = OverflowRecord();
  }
  if (LongNamesChanged()) gChanged = true;
  gIndexNames = NameSetCount();
  return true;
}

void StartIndex(const std::string& dir) {
  gDir = dir;
  IndexCount = 0;
  ClearNameSet();
  gIndexFile = -1;
  gTempIndexFile = -1;
  gDamagedFile = nullptr;
  gOldTempRecords = 0;
  gOverflow = OverflowRecord();
  gWritable = false;
  gChanged = false;
  gDropGone = false;
  gIndexNames = 0;
  gListedNames = 0;
  gGone.clear();
}

}  // namespace

// A "FILES.$$$" or "FILES.PNL" that is not a plain file leaves the area's
// index unusable too; a "FILES.PNX" made for it is taken away again.
bool PrepareIndex(const std::string& dir, bool dropGone) {
  StartIndex(dir);
  bool made = false;
  if (DosOpenRecords(IndexPath(), kIndexRecordSize, gIndexFile) != 0) {
    if (DosCreateRecords(IndexPath(), kIndexRecordSize, gIndexFile) != 0) return false;
    made = true;
  }
  // The companion file is made when a record must go into it; one that is
  // not a plain file leaves the index unusable now.
  if (!DosCanCreateRecords(TempIndexPath())) return GiveUpIndex(made);
  if (!ReadIndexFiles(made, dropGone)) return false;
  gWritable = true;
  gDropGone = dropGone;
  if (made) gChanged = true;
  return true;
}

// The dry run reads the index that is there and creates nothing: an index
// that a run would create starts empty.
bool ReadIndex(const std::string& dir) {
  StartIndex(dir);
  if (UnusableIndexFile(dir) != nullptr) return false;
  if (DosOpenRecords(IndexPath(), kIndexRecordSize, gIndexFile) != 0) gIndexFile = -1;
  if (!ReadIndexFiles(false, true)) return false;
  gOverflow = OverflowRecord();
  return true;
}

const char* DamagedIndexFile() {
  return gDamagedFile;
}

std::string IndexRebuiltLine() {
  if (gDamagedFile == nullptr) return std::string();
  return std::string("INDEX REBUiLT [") + gDir + gDamagedFile + "]";
}

const char* UnusableIndexFile(const std::string& dir) {
  for (const char* file : {kIndexFileName, "FILES.$$$", kLongNamesFileName}) {
    if (!DosCanCreateRecords(dir + file)) return file;
  }
  return nullptr;
}

void NoteListedName(const std::string& name) {
  if (gDropGone && NameSetHolds(name)) ++gListedNames;
}

bool IsIndexed(const std::string& name) {
  if (!RunSettings.FastMode) return false;
  return NameSetHolds(name);
}

// A name that a record holds in code page 437 goes into "FILES.$$$" at
// once; any other stays in the name set until "FILES.PNL" is rebuilt.
bool AddToIndex(const std::string& name) {
  if (name.empty() || name.size() > static_cast<std::size_t>(kLongNameCapacity)) return false;
  if (NameSetHolds(name)) return true;
  std::string codePage;
  if (IndexRecordName(name, codePage)) {
    IndexBuffer[0] = static_cast<uint8_t>(codePage.size());
    std::memcpy(IndexBuffer + 1, codePage.data(), codePage.size());
    // Only the run's index writes; the dry run's writes nothing.
    if (gWritable) {
      int error = MakeTempIndex();
      if (error == 0) error = DosWriteRecord(gTempIndexFile, IndexBuffer);
      StopOnFailedWrite(error, IndexBuffer);
    }
  }
  gChanged = true;
  AddToNameSet(name);
  return true;
}

void CloseIndex() {
  if (gIndexFile != -1) CheckIo(DosClose(gIndexFile));
  gIndexFile = -1;
  ClearNameSet();
}

void RebuildIndex() {
  FindGoneEntries();
  if (!gChanged) {
    // Nothing was added or dropped: the index on the disk stays as it is.
    CloseIndex();
    gOverflow = OverflowRecord();
    return;
  }
  DosFileState indexState;
  CheckIo(DosGetFileState(gIndexFile, indexState));
  DosHandle newIndex = -1;
  std::string newPath;
  int error = DosCreateNewRecords(gDir + "FILES.PN$", kIndexRecordSize, newPath, newIndex);
  if (error == 0 && IndexCount > 0) error = DosWriteRecords(newIndex, IndexTable[1], IndexCount);
  if (error == 0 && gTempIndexFile != -1) {
    error = CopyRecords(gTempIndexFile, 0, newIndex, gOldTempRecords);
  }
  if (error == 0 && gTempIndexFile == -1) {
    // Entries were only dropped: the old ones beyond the table go straight in.
    error = WriteOverflow(newIndex);
  }
  // On the disk before its name: a power cut never leaves a "FILES.PNX"
  // that is not whole.
  if (error == 0) error = DosFlushRecords(newIndex);
  if (error == 0) error = DosSetFileState(newIndex, indexState);
  if (newIndex != -1) {
    const int closed = DosClose(newIndex);
    if (error == 0) error = closed;
    if (error != 0) DosErase(newPath);  // its room may hold what is kept
  }
  StopOnFailedWrite(error);
  CheckIo(DosClose(gIndexFile));
  gIndexFile = -1;
  gOverflow = OverflowRecord();
  const bool tempMade = gTempIndexFile != -1;
  if (tempMade) CheckIo(DosClose(gTempIndexFile));
  gTempIndexFile = -1;
  CheckIo(DosRename(newPath, IndexPath()));
  if (tempMade) CheckIo(DosErase(TempIndexPath()));
  RebuildLongNames(gDir, indexState, LongNameGone);
  // The new names on the disk before the run goes on.
  CheckIo(DosFlushDirectory(gDir));
  ClearNameSet();
  gGone.clear();
}

// processedindex.cpp: the fast-mode index. Besides the records on disk, every
// name of the directory's index is held in a hash set, so a lookup costs the
// same however long the index is. The new index is written under a temporary
// name and put in place of "FILES.PNX" in one step, so a failure while it is
// written never costs the entries already recorded.
//
// Strangers fill the download areas. The index files are opened only as
// regular files (never through a link, never a FIFO or a device), the
// temporary file is made new under a name that nothing else in the
// directory holds, and the new "FILES.PNX" keeps the owner and mode of the
// one it replaces.
#include "archive/processedindex.h"

#include <cstring>
#include <unordered_set>

#include "archive/directorypass.h"
#include "archive/dryrun.h"
#include "config/configfile.h"
#include "config/runerror.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"

IndexName IndexTable[kIndexTableSize + 1];
int IndexCount = 0;
IndexName IndexBuffer;

namespace {

// What the record files give when the name holds something that is not a
// plain file: the area's index cannot be used.
constexpr int kNotAPlainFile = 5;

DosHandle gIndexFile = -1;
DosHandle gTempIndexFile = -1;
std::unordered_set<std::string> gIndexedNames;

std::string IndexPath() {
  return CurrentAreaPath() + "FILES.PNX";
}

std::string TempIndexPath() {
  return CurrentAreaPath() + "FILES.$$$";
}

std::string RecordName(const uint8_t* record) {
  return std::string(reinterpret_cast<const char*>(record + 1), record[0]);
}

// Names are compared under the host's rule: byte for byte where names keep
// their letter case, both sides folded as the file system folds them where
// they do not.
std::string LookupKey(const std::string& name) {
  return DosNameKey(name);
}

// Keeps an old entry whose archive still exists: the first 300 in memory,
// the rest in the companion file.
void KeepEntry() {
  const uint8_t length = IndexBuffer[0];
  if (length == 0 || length > kIndexNameCapacity) return;
  const std::string name = RecordName(IndexBuffer);
  if (!FileExists(CurrentAreaPath() + name)) return;
  if (IndexCount < kIndexTableSize) {
    std::memcpy(IndexTable[++IndexCount], IndexBuffer, length + 1u);
  } else if (!DryRun) {
    CheckIo(DosWriteRecord(gTempIndexFile, IndexBuffer));
  }
  gIndexedNames.insert(LookupKey(name));
}

}  // namespace

// A dry run reads the index that is there and creates nothing: an index
// that a run would create starts empty. A "FILES.$$$" that is not a plain
// file leaves the area's index unusable too; a "FILES.PNX" made for it is
// taken away again.
bool PrepareIndex() {
  IndexCount = 0;
  gIndexedNames.clear();
  if (DryRun) {
    if (!DryRunIndexUsable()) return false;
    if (DosOpenRecords(IndexPath(), kIndexRecordSize, gIndexFile) != 0) {
      gIndexFile = -1;
      return true;
    }
  } else {
    bool made = false;
    if (DosOpenRecords(IndexPath(), kIndexRecordSize, gIndexFile) != 0) {
      if (DosCreateRecords(IndexPath(), kIndexRecordSize, gIndexFile) != 0) return false;
      made = true;
    }
    const int temp = DosCreateRecords(TempIndexPath(), kIndexRecordSize, gTempIndexFile);
    if (temp == kNotAPlainFile) {
      CheckIo(DosClose(gIndexFile));
      gIndexFile = -1;
      if (made) CheckIo(DosErase(IndexPath()));
      return false;
    }
    CheckIo(temp);
  }
  for (;;) {
    bool eof = true;
    CheckIo(DosRecordEof(gIndexFile, eof));
    if (eof) break;
    CheckIo(DosReadRecord(gIndexFile, IndexBuffer));
    KeepEntry();
  }
  return true;
}

bool IsIndexed(const std::string& name) {
  if (!RunSettings.FastMode) return false;
  return gIndexedNames.count(LookupKey(name)) != 0;
}

// A name longer than a record holds cannot be recorded; its archive is
// handed to its packer on every run.
void AddToIndex(const std::string& name) {
  if (name.size() > static_cast<std::size_t>(kIndexNameCapacity)) return;
  IndexBuffer[0] = static_cast<uint8_t>(name.size());
  std::memcpy(IndexBuffer + 1, name.data(), name.size());
  if (!DryRun) CheckIo(DosWriteRecord(gTempIndexFile, IndexBuffer));
  gIndexedNames.insert(LookupKey(name));
}

void RebuildIndex() {
  if (DryRun) {
    if (gIndexFile != -1) CheckIo(DosClose(gIndexFile));
    gIndexFile = -1;
    gIndexedNames.clear();
    return;
  }
  CheckIo(DosRewind(gTempIndexFile));
  DosFileState indexState;
  CheckIo(DosGetFileState(gIndexFile, indexState));
  CheckIo(DosClose(gIndexFile));
  gIndexFile = -1;
  DosHandle newIndex = -1;
  std::string newPath;
  CheckIo(
      DosCreateNewRecords(CurrentAreaPath() + "FILES.PN$", kIndexRecordSize, newPath, newIndex));
  for (int i = 1; i <= IndexCount; ++i) CheckIo(DosWriteRecord(newIndex, IndexTable[i]));
  for (;;) {
    bool eof = true;
    CheckIo(DosRecordEof(gTempIndexFile, eof));
    if (eof) break;
    CheckIo(DosReadRecord(gTempIndexFile, IndexBuffer));
    CheckIo(DosWriteRecord(newIndex, IndexBuffer));
  }
  CheckIo(DosSetFileState(newIndex, indexState));
  CheckIo(DosClose(newIndex));
  CheckIo(DosClose(gTempIndexFile));
  gTempIndexFile = -1;
  CheckIo(DosRename(newPath, IndexPath()));
  CheckIo(DosErase(TempIndexPath()));
  gIndexedNames.clear();
}

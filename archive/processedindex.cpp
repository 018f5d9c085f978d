// processedindex.cpp: the fast-mode index. Besides the records on disk, every
// name of the directory's index is held in a hash set, so a lookup costs the
// same however long the index is. The new index is written under a temporary
// name and put in place of "FILES.PNX" in one step, so a failure while it is
// written never costs the entries already recorded.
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

DosHandle gIndexFile = -1;
DosHandle gTempIndexFile = -1;
std::unordered_set<std::string> gIndexedNames;

std::string RecordName(const uint8_t* record) {
  return std::string(reinterpret_cast<const char*>(record + 1), record[0]);
}

// Names are compared under the host's rule: byte for byte where names keep
// their letter case, both sides upper-cased where they do not.
std::string LookupKey(const std::string& name) {
  return DosNamesIgnoreCase() ? Upcase(name) : name;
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
// that a run would create starts empty.
bool PrepareIndex() {
  const std::string indexPath = CurrentAreaPath() + "FILES.PNX";
  IndexCount = 0;
  gIndexedNames.clear();
  if (DryRun) {
    if (!DryRunIndexUsable()) return false;
    if (DosOpenRecords(indexPath, kIndexRecordSize, gIndexFile) != 0) {
      gIndexFile = -1;
      return true;
    }
  } else {
    if (DosOpenRecords(indexPath, kIndexRecordSize, gIndexFile) != 0 &&
        DosCreateRecords(indexPath, kIndexRecordSize, gIndexFile) != 0) {
      return false;
    }
    CheckIo(DosCreateRecords(CurrentAreaPath() + "FILES.$$$", kIndexRecordSize, gTempIndexFile));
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
  const std::string newPath = CurrentAreaPath() + "FILES.PN$";
  CheckIo(DosRewind(gTempIndexFile));
  CheckIo(DosClose(gIndexFile));
  gIndexFile = -1;
  DosHandle newIndex = -1;
  CheckIo(DosCreateRecords(newPath, kIndexRecordSize, newIndex));
  for (int i = 1; i <= IndexCount; ++i) CheckIo(DosWriteRecord(newIndex, IndexTable[i]));
  for (;;) {
    bool eof = true;
    CheckIo(DosRecordEof(gTempIndexFile, eof));
    if (eof) break;
    CheckIo(DosReadRecord(gTempIndexFile, IndexBuffer));
    CheckIo(DosWriteRecord(newIndex, IndexBuffer));
  }
  CheckIo(DosClose(newIndex));
  CheckIo(DosClose(gTempIndexFile));
  gTempIndexFile = -1;
  CheckIo(DosRename(newPath, CurrentAreaPath() + "FILES.PNX"));
  CheckIo(DosErase(CurrentAreaPath() + "FILES.$$$"));
  gIndexedNames.clear();
}

// processedindex.cpp: the fast-mode index. Besides the records on disk, every
// name of the directory's index is held in the compact name set, so a lookup
// costs the same however long the index is. Names longer than a record holds
// are kept in "FILES.PNL" beside it. The new index is written under a
// temporary name and put in place of "FILES.PNX" in one step, so a failure
// while it is written never costs the entries already recorded.
//
// Strangers fill the download areas. The index files are opened only as
// regular files (never through a link, never a FIFO or a device), the
// temporary file is made new under a name that nothing else in the
// directory holds, and the new "FILES.PNX" keeps the owner and mode of the
// one it replaces.
#include "archive/processedindex.h"

#include <cstring>

#include "archive/directorypass.h"
#include "archive/dryrun.h"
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

// What the record files give when the name holds something that is not a
// plain file: the area's index cannot be used.
constexpr int kNotAPlainFile = 5;

DosHandle gIndexFile = -1;
DosHandle gTempIndexFile = -1;

std::string IndexPath() {
  return CurrentAreaPath() + "FILES.PNX";
}

std::string TempIndexPath() {
  return CurrentAreaPath() + "FILES.$$$";
}

std::string RecordName(const uint8_t* record) {
  return std::string(reinterpret_cast<const char*>(record + 1), record[0]);
}

// The name of an entry whose archive still exists, or "" for one that is
// gone (`dropGone` as for PrepareIndex). A record holds the name in code
// page 437; one that an earlier version wrote holds the name's own bytes
// (UTF-8), which count too.
std::string SurvivingName(const std::string& stored, bool dropGone) {
  const std::string name = DosNameFromCodePage(stored);
  // Keeping every entry (dropGone false), a name that reads the same in
  // both forms needs no look-up; only one whose two readings differ is
  // looked up, to tell which of them it is.
  if (!dropGone && name == stored) return name;
  if (FileExists(CurrentAreaPath() + name)) return name;
  if (name != stored && FileExists(CurrentAreaPath() + stored)) return stored;
  return dropGone ? std::string() : name;
}

// Keeps an old entry whose archive still exists: the first 300 in memory,
// the rest in the companion file. An entry in the old form is written in
// code page 437 from now on, or, when the code page cannot hold it, left to
// "FILES.PNL".
void KeepEntry(bool dropGone) {
  const uint8_t length = IndexBuffer[0];
  if (length == 0 || length > kIndexNameCapacity) return;
  const std::string name = SurvivingName(RecordName(IndexBuffer), dropGone);
  if (name.empty()) return;
  std::string codePage;
  if (DosCodePageName(name, kIndexNameCapacity, codePage)) {
    IndexBuffer[0] = static_cast<uint8_t>(codePage.size());
    std::memcpy(IndexBuffer + 1, codePage.data(), codePage.size());
    if (IndexCount < kIndexTableSize) {
      std::memcpy(IndexTable[++IndexCount], IndexBuffer, codePage.size() + 1u);
    } else if (!DryRun) {
      CheckIo(DosWriteRecord(gTempIndexFile, IndexBuffer));
    }
  }
  AddToNameSet(name);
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

}  // namespace

// A dry run reads the index that is there and creates nothing: an index
// that a run would create starts empty. A "FILES.$$$" or "FILES.PNL" that
// is not a plain file leaves the area's index unusable too; a "FILES.PNX"
// made for it is taken away again.
bool PrepareIndex(bool dropGone) {
  IndexCount = 0;
  ClearNameSet();
  gIndexFile = -1;
  gTempIndexFile = -1;
  if (DryRun) {
    if (UnusableIndexFile(CurrentAreaPath()) != nullptr || !PrepareLongNames(dropGone)) {
      return false;
    }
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
      gTempIndexFile = -1;
      return GiveUpIndex(made);
    }
    CheckIo(temp);
    if (!PrepareLongNames(dropGone)) return GiveUpIndex(made);
  }
  for (;;) {
    bool eof = true;
    CheckIo(DosRecordEof(gIndexFile, eof));
    if (eof) break;
    CheckIo(DosReadRecord(gIndexFile, IndexBuffer));
    KeepEntry(dropGone);
  }
  return true;
}

const char* UnusableIndexFile(const std::string& dir) {
  for (const char* file : {"FILES.PNX", "FILES.$$$", "FILES.PNL"}) {
    if (!DosCanCreateRecords(dir + file)) return file;
  }
  return nullptr;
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
  if (DosCodePageName(name, kIndexNameCapacity, codePage)) {
    IndexBuffer[0] = static_cast<uint8_t>(codePage.size());
    std::memcpy(IndexBuffer + 1, codePage.data(), codePage.size());
    if (!DryRun) CheckIo(DosWriteRecord(gTempIndexFile, IndexBuffer));
  }
  AddToNameSet(name);
  return true;
}

void RebuildIndex() {
  if (DryRun) {
    if (gIndexFile != -1) CheckIo(DosClose(gIndexFile));
    gIndexFile = -1;
    ClearNameSet();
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
  RebuildLongNames(indexState);
  ClearNameSet();
}

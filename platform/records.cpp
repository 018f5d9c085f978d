// records.cpp: files of fixed-size records, read through a buffer of their
// own and written straight to the file: a record that does not fit (a full
// disk, a size limit) fails in the call that writes it, not later, and is
// taken back. Reads and writes go to explicit offsets, so switching between
// them or rewinding needs no seek. They are the index files of the download
// areas, opened as plain files only.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/openfiles.h"

namespace {

constexpr size_t kRecordBufferSize = 65536;

// Reads the buffer full from the current position on (less at the end). A
// read that gives less than was asked for has met the end for now: once the
// buffer holds the `wanted` bytes, the fill ends there instead of asking
// again for what is not there. A long read is made of many of these, and
// each looks for a break.
int Refill(FileSlot& file, size_t wanted) {
  CheckBreak();
  file.ReadStart = file.Position;
  file.Len = 0;
  while (file.Len < file.Buffer.size()) {
    const size_t asked = file.Buffer.size() - file.Len;
    size_t got = 0;
    const int error = HostRead(file.Fd, file.Buffer.data() + file.Len, asked,
                               file.ReadStart + static_cast<int64_t>(file.Len), got);
    if (error != 0) {
      file.Len = 0;
      return error;
    }
    if (got == 0) break;
    file.Len += got;
    if (got < asked && file.Len >= wanted) break;
  }
  return 0;
}

// How many bytes of the read buffer lie at and after the current position.
size_t Buffered(const FileSlot& file) {
  if (file.Position < file.ReadStart) return 0;
  const int64_t offset = file.Position - file.ReadStart;
  return offset < static_cast<int64_t>(file.Len) ? file.Len - static_cast<size_t>(offset) : 0;
}

constexpr int kNewNameTries = 100;
constexpr int kRandomLetters = 6;

int Open(const std::string& path, HostOpenMode mode, int recordSize, DosHandle& handle) {
  CheckBreak();
  if (recordSize < 1) return HostBadArgument();
  HostFd fd = kNoHostFd;
  if (int error = HostOpenPlainFile(path, mode, fd)) return NoteFailure(path, error);
  if (int error = AddFileSlot(path, fd, FileKind::Records, handle)) return error;
  FileSlot& file = *FindFileSlot(handle, FileKind::Records);
  file.RecordSize = recordSize;
  // Each buffer holds at least one record; a slot's buffers are kept from
  // its files before.
  const size_t bufferSize = std::max(kRecordBufferSize, static_cast<size_t>(recordSize));
  if (file.Buffer.size() < bufferSize) file.Buffer.resize(bufferSize);
  return 0;
}

// The path with letters no one can foresee put before its extension:
// DIR/FILES.PN$ becomes DIR/FILES~K3J9QZ.PN$.
std::string RandomVariant(const std::string& path) {
  static std::random_device random;
  static const char kLetters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string dir;
  std::string name;
  std::string ext;
  DosSplitPath(path, dir, name, ext);
  name += '~';
  for (int i = 0; i < kRandomLetters; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return dir + name + ext;
}

FileSlot* Find(DosHandle handle) {
  CheckBreak();
  return FindFileSlot(handle, FileKind::Records);
}

}  // namespace

int DosOpenRecords(const std::string& path, int recordSize, DosHandle& handle) {
  return Open(path, HostOpenMode::ReadWrite, recordSize, handle);
}

int DosCreateRecords(const std::string& path, int recordSize, DosHandle& handle) {
  return Open(path, HostOpenMode::CreateReadWrite, recordSize, handle);
}

// An uploader may have put anything under the first name, and may have
// guessed the next ones: a name that is taken is never opened, and the names
// tried after the first are random.
int DosCreateNewRecords(const std::string& path, int recordSize, std::string& created,
                        DosHandle& handle) {
  created = path;
  for (int tries = 1;; ++tries) {
    const int error = Open(created, HostOpenMode::CreateNew, recordSize, handle);
    if (error != kNameTaken || tries == kNewNameTries) return error;
    created = RandomVariant(path);
  }
}

int DosRecordEof(DosHandle handle, bool& eof) {
  FileSlot* file = Find(handle);
  if (file == nullptr) return 6;
  if (Buffered(*file) == 0) {
    if (int error = Refill(*file, 1)) return NoteFailure(*file, error);
  }
  eof = Buffered(*file) == 0;
  return 0;
}

int DosReadRecord(DosHandle handle, uint8_t* record) {
  return DosReadRecords(handle, record, 1);
}

int DosWriteRecord(DosHandle handle, const uint8_t* record) {
  return DosWriteRecords(handle, record, 1);
}

int DosReadRecords(DosHandle handle, uint8_t* records, int count) {
  FileSlot* file = Find(handle);
  if (file == nullptr) return 6;
  if (count < 0) return HostBadArgument();
  const size_t record = static_cast<size_t>(file->RecordSize);
  // As many whole records at a time as the buffer holds.
  const size_t perFill = file->Buffer.size() / record;
  for (size_t left = static_cast<size_t>(count); left > 0;) {
    const size_t size = std::min(left, perFill) * record;
    if (Buffered(*file) < size) {
      if (int error = Refill(*file, size)) return NoteFailure(*file, error);
      if (file->Len < size) {
        file->Position += static_cast<int64_t>(file->Len);  // the piece is used up
        return NoteFailure(*file, 100);
      }
    }
    std::memcpy(records, file->Buffer.data() + (file->Position - file->ReadStart), size);
    file->Position += static_cast<int64_t>(size);
    records += size;
    left -= size / record;
  }
  return 0;
}

// All the records in one write at the current position. Records that do not
// fit are taken back: a file that the write made longer gets its old length
// again, so it keeps whole records.
int DosWriteRecords(DosHandle handle, const uint8_t* records, int count) {
  FileSlot* file = Find(handle);
  if (file == nullptr) return 6;
  if (count < 0) return HostBadArgument();
  const size_t length = static_cast<size_t>(count) * static_cast<size_t>(file->RecordSize);
  file->Len = 0;  // what was read may be overwritten now
  const int error = WriteEverything(file->Fd, records, length, file->Position);
  if (error != 0) {
    int64_t size = 0;
    if (HostSize(file->Fd, size) == 0 && size > file->Position &&
        size <= file->Position + static_cast<int64_t>(length)) {
      HostTruncate(file->Fd, file->Position);
    }
    return NoteFailure(*file, error);
  }
  file->Position += static_cast<int64_t>(length);
  return 0;
}

int DosFlushRecords(DosHandle handle) {
  FileSlot* file = Find(handle);
  if (file == nullptr) return 6;
  return NoteFailure(*file, HostFlush(file->Fd));
}

int DosRewind(DosHandle handle) {
  FileSlot* file = Find(handle);
  if (file == nullptr) return 6;
  file->Position = 0;
  return 0;
}

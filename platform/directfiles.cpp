// directfiles.cpp: files read and written in place, at offsets and without
// a buffer, for both hosts: the banner read whole, and archives changed
// where they lie.
#include <limits>

#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/openfiles.h"

namespace {

// The calls that change a file do not end the process on a pending break:
// a change made of several calls (an archive's new comment, then its length)
// is not cut between them. The break takes effect at the next call that
// looks for it.
FileSlot* Find(DosHandle handle) {
  return FindFileSlot(handle, FileKind::Direct);
}

FileSlot* FindAfterBreakCheck(DosHandle handle) {
  CheckBreak();
  return Find(handle);
}

bool BadOffset(int64_t offset, size_t length) {
  return offset < 0 || length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - offset);
}

}  // namespace

int DosOpenFile(const std::string& path, DosAccess access, DosHandle& handle) {
  CheckBreak();
  HostFd fd = kNoHostFd;
  const int error = access == DosAccess::Read
                        ? HostOpen(path, HostOpenMode::Read, fd)
                        : HostOpenAreaFile(path, access == DosAccess::Update, fd);
  if (error != 0) return NoteFailure(path, error);
  if (int full = AddFileSlot(path, fd, FileKind::Direct, handle)) return full;
  FindOpenFile(handle)->Writable = access == DosAccess::Update;
  return 0;
}

// Of any open file: an index file's size tells how many records it holds.
int DosFileSize(DosHandle handle, int64_t& size) {
  CheckBreak();
  FileSlot* file = FindOpenFile(handle);
  if (file == nullptr) return 6;
  return NoteFailure(*file, HostSize(file->Fd, size));
}

int DosReadAt(DosHandle handle, int64_t offset, uint8_t* data, size_t length, size_t& got) {
  got = 0;
  FileSlot* file = FindAfterBreakCheck(handle);
  if (file == nullptr) return 6;
  if (BadOffset(offset, length)) return HostBadArgument();
  while (got < length) {
    size_t piece = 0;
    if (int error = HostRead(file->Fd, data + got, length - got, offset + static_cast<int64_t>(got),
                             piece)) {
      return NoteFailure(*file, error);
    }
    if (piece == 0) break;
    got += piece;
  }
  return 0;
}

int DosWriteAt(DosHandle handle, int64_t offset, const uint8_t* data, size_t length) {
  FileSlot* file = Find(handle);
  if (file == nullptr) return 6;
  if (BadOffset(offset, length)) return HostBadArgument();
  HostNoteAreaWrite(file->Fd);
  return NoteFailure(*file, WriteEverything(file->Fd, data, length, offset));
}

int DosTruncate(DosHandle handle, int64_t size) {
  FileSlot* file = Find(handle);
  if (file == nullptr) return 6;
  if (size < 0) return HostBadArgument();
  HostNoteAreaWrite(file->Fd);
  return NoteFailure(*file, HostTruncate(file->Fd, size));
}

int DosFlush(DosHandle handle) {
  FileSlot* file = Find(handle);
  if (file == nullptr) return 6;
  return NoteFailure(*file, HostFlush(file->Fd));
}

int DosFlushDirectory(const std::string& dir) {
  return NoteFailure(dir, HostFlushDirectory(dir));
}

int DosFlushArea(const std::string& dir) {
  return NoteFailure(dir, HostFlushArea(dir));
}

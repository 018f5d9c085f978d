// openfiles.h: the table of open files behind the handles of text files and
// record files. A handle is the slot number plus one, so 0 is never a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/host.h"

enum class FileKind { Closed, TextRead, TextWrite, Records, Direct };

struct FileSlot {
  FileKind Kind = FileKind::Closed;
  HostFd Fd = kNoHostFd;
  std::string Path;  // as it was opened, to name the file of a failure
  // The buffer stays with the slot from one file to the next, as large as
  // the largest file kind needed it; its bytes count only up to Len. Text
  // read: the unread bytes are Buffer[Pos, Len). CtrlZ: a 1Ah byte was
  // met, nothing after it counts. Started: the first bytes were read (and a
  // byte-order mark before them skipped).
  std::vector<uint8_t> Buffer;
  size_t Pos = 0;
  size_t Len = 0;
  bool CtrlZ = false;
  bool Started = false;
  // Text write: where the bytes known to be on the disk end.
  int64_t DurableEnd = 0;
  // Records: Buffer holds the file's bytes from ReadStart on (Len of them).
  int RecordSize = 0;
  // Direct: opened for writing in place.
  bool Writable = false;
  int64_t Position = 0;
  int64_t ReadStart = 0;
};

// Opens the path and takes a free slot for it; 4 (and the file closed again)
// when every slot is in use.
int OpenFileSlot(const std::string& path, HostOpenMode mode, FileKind kind, DosHandle& handle);
// Takes a free slot for a file of the path that the host has opened; 4 (and
// the file closed) when every slot is in use.
int AddFileSlot(const std::string& path, HostFd fd, FileKind kind, DosHandle& handle);
// Remembers the file that a service failed on, for the run-time error that
// may follow (DosErrorFile); returns the code. A code of 0 changes nothing.
int NoteFailure(const std::string& path, int code);
inline int NoteFailure(const FileSlot& file, int code) {
  return NoteFailure(file.Path, code);
}
// The file of the last failure and its code.
const std::string& FailedFile(int& code);
// The open file of the handle, or nullptr.
FileSlot* FindFileSlot(DosHandle handle, FileKind kind);
// The open file of the handle whatever its kind, or nullptr.
FileSlot* FindOpenFile(DosHandle handle);
// Writes everything at the offset or kCurrentPosition; 101 when nothing more
// fits.
int WriteEverything(HostFd fd, const uint8_t* data, size_t length, int64_t offset);

// openfiles.cpp: the open-file table of both hosts, the whole writes on top
// of the host's single ones, and DosClose.
#include "platform/openfiles.h"

namespace {

constexpr int kMaxOpenFiles = 32;
FileSlot gFiles[kMaxOpenFiles];
std::string gFailedFile;
int gFailedCode = 0;

// A slot made free for its next file, its buffer kept as it is: it is
// made once and serves every file the slot holds after, so opening an index
// neither clears nor allocates it again.
void ResetSlot(FileSlot& file) {
  std::vector<uint8_t> buffer = std::move(file.Buffer);
  file = FileSlot{};
  file.Buffer = std::move(buffer);
}

}  // namespace

int NoteFailure(const std::string& path, int code) {
  if (code != 0) {
    gFailedFile = path;
    gFailedCode = code;
  }
  return code;
}

const std::string& FailedFile(int& code) {
  code = gFailedCode;
  return gFailedFile;
}

int AddFileSlot(const std::string& path, HostFd fd, FileKind kind, DosHandle& handle) {
  for (int slot = 0; slot < kMaxOpenFiles; ++slot) {
    if (gFiles[slot].Kind != FileKind::Closed) continue;
    ResetSlot(gFiles[slot]);
    gFiles[slot].Kind = kind;
    gFiles[slot].Fd = fd;
    gFiles[slot].Path = path;
    handle = slot + 1;
    return 0;
  }
  HostClose(fd);
  return NoteFailure(path, 4);
}

int OpenFileSlot(const std::string& path, HostOpenMode mode, FileKind kind, DosHandle& handle) {
  HostFd fd = kNoHostFd;
  if (int error = HostOpen(path, mode, fd)) return NoteFailure(path, error);
  return AddFileSlot(path, fd, kind, handle);
}

FileSlot* FindFileSlot(DosHandle handle, FileKind kind) {
  if (handle < 1 || handle > kMaxOpenFiles) return nullptr;
  FileSlot& file = gFiles[handle - 1];
  return file.Kind == kind ? &file : nullptr;
}

FileSlot* FindOpenFile(DosHandle handle) {
  if (handle < 1 || handle > kMaxOpenFiles) return nullptr;
  FileSlot& file = gFiles[handle - 1];
  return file.Kind != FileKind::Closed ? &file : nullptr;
}

int WriteEverything(HostFd fd, const uint8_t* data, size_t length, int64_t offset) {
  while (length > 0) {
    size_t written = 0;
    if (int error = HostWrite(fd, data, length, offset, written)) return error;
    if (written == 0) return 101;
    data += written;
    length -= written;
    if (offset >= 0) offset += static_cast<int64_t>(written);
  }
  return 0;
}

int DosClose(DosHandle handle) {
  CheckBreak();
  if (handle < 1 || handle > kMaxOpenFiles) return 6;
  FileSlot& file = gFiles[handle - 1];
  if (file.Kind == FileKind::Closed) return 6;
  const int result = NoteFailure(file, HostClose(file.Fd));
  ResetSlot(file);
  return result;
}

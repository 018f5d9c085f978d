// files.cpp: the open-file table, attributes, close, erase and rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dosservices.h"
#include "platform/posix/openfiles.h"
#include "platform/posix/posixhost.h"

namespace {

constexpr int kMaxOpenFiles = 32;
PosixOpenFile gFiles[kMaxOpenFiles];

}  // namespace

int PosixAddFile(int fd, PosixFileKind kind, DosHandle& handle) {
  for (int slot = 0; slot < kMaxOpenFiles; ++slot) {
    if (gFiles[slot].Kind != PosixFileKind::Closed) continue;
    gFiles[slot] = PosixOpenFile{};
    gFiles[slot].Kind = kind;
    gFiles[slot].Fd = fd;
    handle = slot + 1;
    return 0;
  }
  close(fd);
  return 4;
}

PosixOpenFile* PosixFindFile(DosHandle handle, PosixFileKind kind) {
  if (handle < 1 || handle > kMaxOpenFiles) return nullptr;
  PosixOpenFile& file = gFiles[handle - 1];
  return file.Kind == kind ? &file : nullptr;
}

// A file without any write permission is read-only for everyone, root
// included, as the read-only attribute is on other systems: the sysop who
// takes the write bits away from a log or an index means it to stay as it is.
static bool IsReadOnlyFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

int PosixOpenPath(const std::string& path, int flags, int& error) {
  if ((flags & O_ACCMODE) != O_RDONLY && IsReadOnlyFile(path)) {
    error = 5;
    return -1;
  }
  int fd;
  while ((fd = open(path.c_str(), flags | O_CLOEXEC, 0666)) < 0) {
    if (errno != EINTR || PosixInterrupted()) {
      error = PosixErrorCode(errno);
      return -1;
    }
  }
  struct stat info {};
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    error = 5;
    return -1;
  }
  error = 0;
  return fd;
}

int PosixWriteAll(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, data, length);
    if (written < 0) {
      if (errno == EINTR && !PosixInterrupted()) continue;
      return PosixErrorCode(errno);
    }
    if (written == 0) return 101;
    data += written;
    length -= static_cast<size_t>(written);
  }
  return 0;
}

int DosGetAttributes(const std::string& path, uint16_t& attributes) {
  HostCheckBreak();
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return PosixErrorCode(errno);
  if (S_ISDIR(info.st_mode)) {
    attributes = kAttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    attributes = kAttrArchive;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attributes |= kAttrReadOnly;
  } else {
    attributes = kAttrSystem;  // FIFO, device or socket
  }
  return 0;
}

int DosClose(DosHandle handle) {
  HostCheckBreak();
  if (handle < 1 || handle > kMaxOpenFiles) return 6;
  PosixOpenFile& file = gFiles[handle - 1];
  if (file.Kind == PosixFileKind::Closed) return 6;
  int result = file.Kind == PosixFileKind::Records ? PosixFlushRecords(file) : 0;
  if (close(file.Fd) != 0 && result == 0 && errno != EINTR) result = PosixErrorCode(errno);
  file = PosixOpenFile{};
  return result;
}

int DosErase(const std::string& path) {
  HostCheckBreak();
  return unlink(path.c_str()) == 0 ? 0 : PosixErrorCode(errno);
}

int DosRename(const std::string& from, const std::string& to) {
  HostCheckBreak();
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : PosixErrorCode(errno);
}

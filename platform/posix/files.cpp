// files.cpp: the POSIX calls behind the shared file code (open, read, write,
// size, seek, truncate, flush, close), and attributes, erase and rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"

namespace {

int Descriptor(HostFd fd) {
  return static_cast<int>(fd);
}

// Makes a read or write call, again after a signal unless a break is pending;
// done gets the number of bytes.
template <typename Call>
int Retried(Call call, size_t& done) {
  done = 0;
  for (;;) {
    const ssize_t result = call();
    if (result >= 0) {
      done = static_cast<size_t>(result);
      return 0;
    }
    if (errno != EINTR || !PosixRetryAfterSignal()) return PosixErrorCode(errno);
  }
}

}  // namespace

int PosixOpenFlags(HostOpenMode mode) {
  switch (mode) {
    case HostOpenMode::Read:
      return O_RDONLY;
    case HostOpenMode::ReadWrite:
      return O_RDWR;
    case HostOpenMode::CreateReadWrite:
      return O_RDWR | O_CREAT | O_TRUNC;
    case HostOpenMode::CreateNew:
      return O_RDWR | O_CREAT | O_EXCL;
    case HostOpenMode::Append:
      return O_RDWR | O_APPEND;
    case HostOpenMode::CreateAppend:
      return O_WRONLY | O_CREAT | O_TRUNC | O_APPEND;
    case HostOpenMode::MakeAppend:
      return O_RDWR | O_CREAT | O_APPEND;
  }
  return O_RDONLY;
}

// Opens with O_CLOEXEC. A file opened to be written (the log) is reached
// through links only under the owner rule of links in shared directories,
// and a root run gives a file it makes the owner of its directory.
int HostOpen(const std::string& path, HostOpenMode mode, HostFd& fd) {
  if (mode != HostOpenMode::Read) {
    int written = -1;
    if (int error = PosixOpenWritten(path, PosixOpenFlags(mode), written)) return error;
    fd = written;
    return 0;
  }
  int opened;
  while ((opened = open(path.c_str(), PosixOpenFlags(mode) | O_CLOEXEC, 0666)) < 0) {
    if (errno != EINTR || !PosixRetryAfterSignal()) return PosixErrorCode(errno);
  }
  struct stat info {};
  if (fstat(opened, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(opened);
    return 5;
  }
  fd = opened;
  return 0;
}

int HostRead(HostFd fd, uint8_t* data, size_t length, int64_t offset, size_t& got) {
  const int d = Descriptor(fd);
  return Retried(
      [&] {
        return offset == kCurrentPosition ? read(d, data, length) : pread(d, data, length, offset);
      },
      got);
}

int HostWrite(HostFd fd, const uint8_t* data, size_t length, int64_t offset, size_t& written) {
  const int d = Descriptor(fd);
  return Retried(
      [&] {
        // A file opened to append writes at its end whatever the call.
        return offset < 0 ? write(d, data, length) : pwrite(d, data, length, offset);
      },
      written);
}

// Goes to the end on the way.
int HostSize(HostFd fd, int64_t& size) {
  const off_t end = lseek(Descriptor(fd), 0, SEEK_END);
  if (end < 0 && errno != ESPIPE) return PosixErrorCode(errno);
  size = end < 0 ? -1 : end;
  return 0;
}

int HostTruncate(HostFd fd, int64_t size) {
  return ftruncate(Descriptor(fd), size) != 0 ? PosixErrorCode(errno) : 0;
}

// An interrupted close has closed the descriptor all the same.
int HostClose(HostFd fd) {
  PosixForgetHold(Descriptor(fd));
  return close(Descriptor(fd)) != 0 && errno != EINTR ? PosixErrorCode(errno) : 0;
}

bool HostMayWrite(const std::string& path, bool directory) {
  const int rights = directory ? W_OK | X_OK : W_OK;
  const int area = directory ? PosixAreaDirectory(path) : -1;
  if (area == kPosixAreaNotOpen) return false;
  if (area >= 0) return faccessat(area, ".", rights, 0) == 0;
  PosixPlace place;
  if (PosixFindPlace(path, place) != 0) return false;
  return faccessat(place.Dir, place.Name.c_str(), rights, 0) == 0;
}

int HostFlush(HostFd fd) {
  while (fsync(Descriptor(fd)) != 0) {
    if (errno != EINTR) return PosixErrorCode(errno);
  }
  return 0;
}

int HostBadArgument() {
  return PosixErrorCode(EINVAL);
}

int DosGetAttributes(const std::string& path, uint16_t& attributes) {
  CheckBreak();
  struct stat info {};
  const int area = PosixAreaDirectory(path);
  if (area == kPosixAreaNotOpen) return PosixErrorCode(ENOENT);
  PosixPlace place;
  if (area < 0) {
    if (int error = PosixFindPlace(path, place)) return error;
  }
  if ((area >= 0 ? fstat(area, &info) : fstatat(place.Dir, place.Name.c_str(), &info, 0)) != 0) {
    return PosixErrorCode(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    attributes = kAttrDirectory;
  } else if (S_ISREG(info.st_mode)) {
    attributes = kAttrArchive;
    if (PosixReadOnly(info)) attributes |= kAttrReadOnly;
  } else {
    attributes = kAttrSystem;  // FIFO, device or socket
  }
  return 0;
}

int DosErase(const std::string& path) {
  CheckBreak();
  PosixPlace place;
  if (int error = PosixFindPlace(path, place)) return error;
  return unlinkat(place.Dir, place.Name.c_str(), 0) == 0 ? 0 : PosixErrorCode(errno);
}

int DosRename(const std::string& from, const std::string& to) {
  CheckBreak();
  PosixPlace source;
  PosixPlace target;
  if (int error = PosixFindPlace(from, source)) return error;
  if (int error = PosixFindPlace(to, target)) return error;
  return renameat(source.Dir, source.Name.c_str(), target.Dir, target.Name.c_str()) == 0
             ? 0
             : PosixErrorCode(errno);
}

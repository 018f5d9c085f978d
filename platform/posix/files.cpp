// files.cpp: the POSIX calls behind the shared file code (open, read, write,
// size, truncate, flush, close), attributes, erase and rename, and the
// current directory.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/openfiles.h"
#include "platform/posix/posixhost.h"

namespace {

int Descriptor(HostFd fd) {
  return static_cast<int>(fd);
}

// Whether the file is the null device, the one device the program reads
// its text files from.
bool IsNullDevice(const struct stat& info) {
  static struct stat null {};
  static const bool known = stat(DosNullDevice(), &null) == 0 && S_ISCHR(null.st_mode);
  return known && S_ISCHR(info.st_mode) && info.st_rdev == null.st_rdev;
}

// Waits until a file that may block a write (a FIFO, a socket, a device)
// can take one, and answers a break meanwhile: once a break is pending, no
// write waits on it any more. 0 for a regular file at once.
int WaitUntilWritable(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0 || S_ISREG(info.st_mode)) return 0;
  struct pollfd writable = {fd, POLLOUT, 0};
  if (poll(&writable, 1, 0) > 0) return 0;  // room now: no wait
  for (;;) {
    writable.revents = 0;
    if (PosixPoll(&writable, 1, nullptr) > 0) return 0;
    if (errno != EINTR) return PosixErrorCode(errno);
    if (gPosixBreaks != 0) return PosixErrorCode(EINTR);
  }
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

// Opens with O_CLOEXEC, and without waiting: a FIFO is not waited on for
// its other end. A file opened to be written (the log) is reached through
// links only under the owner rule of links in shared directories, and a root
// run gives a file it makes the owner of its directory. What is opened for
// reading (the configuration, the file-area list, the banner) must be a
// regular file or the null device: anything else could make the program
// wait or read for ever.
int HostOpen(const std::string& path, HostOpenMode mode, HostFd& fd) {
  if (mode != HostOpenMode::Read) {
    int written = -1;
    if (int error = PosixOpenWritten(path, PosixOpenFlags(mode), written)) return error;
    fd = written;
    return 0;
  }
  int flags = PosixOpenFlags(mode) | O_CLOEXEC | O_NONBLOCK;
  int opened;
  while ((opened = open(path.c_str(), flags, 0666)) < 0) {
    // A file that another process holds a lease on: waited for as before.
    if (errno == EWOULDBLOCK && (flags & O_NONBLOCK) != 0) {
      flags &= ~O_NONBLOCK;
      continue;
    }
    if (errno != EINTR || !PosixRetryAfterSignal()) return PosixErrorCode(errno);
  }
  struct stat info {};
  const bool known = fstat(opened, &info) == 0;
  if (!known || (!S_ISREG(info.st_mode) && !IsNullDevice(info))) {
    close(opened);
    return 5;
  }
  const int status = fcntl(opened, F_GETFL);
  if (status == -1 || fcntl(opened, F_SETFL, status & ~O_NONBLOCK) == -1) {
    const int error = PosixErrorCode(errno);
    close(opened);
    return error;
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

// A write that would wait (a FIFO without room) waits in a way that answers
// a break, and is not made again once a break is pending: the break ends
// the run instead of a wait on a reader that may never read.
int HostWrite(HostFd fd, const uint8_t* data, size_t length, int64_t offset, size_t& written) {
  const int d = Descriptor(fd);
  written = 0;
  for (;;) {
    if (int error = WaitUntilWritable(d)) return error;
    // A file opened to append writes at its end whatever the call.
    const ssize_t result = offset < 0 ? write(d, data, length) : pwrite(d, data, length, offset);
    if (result >= 0) {
      written = static_cast<size_t>(result);
      return 0;
    }
    if (errno != EINTR || !PosixRetryAfterSignal()) return PosixErrorCode(errno);
  }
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

// POSIX makes writes durable per file system, so nothing is kept here.
void HostNoteAreaWrite(HostFd) {}

namespace {

// Makes the call on the directory: the area at work through the handle it
// was opened with when it began, so that a directory swapped in under its
// path meanwhile is not the one flushed; any other directory by its path.
template <typename Call>
int OnDirectory(const std::string& dir, Call call) {
  int fd = PosixAreaDirectory(dir);
  if (fd == kPosixAreaNotOpen) return PosixErrorCode(ENOENT);
  const bool opened = fd < 0;
  if (opened) {
    while ((fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0) {
      if (errno != EINTR || !PosixRetryAfterSignal()) return PosixErrorCode(errno);
    }
  }
  int error = 0;
  while (call(fd) != 0) {
    if (errno == EINTR) continue;
    error = PosixErrorCode(errno);
    break;
  }
  if (opened) close(fd);
  return error;
}

}  // namespace

int HostFlushDirectory(const std::string& dir) {
  return OnDirectory(dir, [](int fd) { return fsync(fd); });
}

// One flush for every file of the area, and everything else on its file
// system: cheaper than a flush per file, since the journal commits once.
int HostFlushArea(const std::string& dir) {
  return OnDirectory(dir, [](int fd) { return syncfs(fd); });
}

int HostGetAttributes(const std::string& path, uint16_t& attributes) {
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

int HostErase(const std::string& path) {
  PosixPlace place;
  if (int error = PosixFindPlace(path, place)) return error;
  return unlinkat(place.Dir, place.Name.c_str(), 0) == 0 ? 0 : PosixErrorCode(errno);
}

int HostRename(const std::string& from, const std::string& to) {
  PosixPlace source;
  PosixPlace target;
  if (int error = PosixFindPlace(from, source)) return NoteFailure(from, error);
  if (int error = PosixFindPlace(to, target)) return NoteFailure(to, error);
  return NoteFailure(to,
                     renameat(source.Dir, source.Name.c_str(), target.Dir, target.Name.c_str()) == 0
                         ? 0
                         : PosixErrorCode(errno));
}

std::string HostCurrentDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";  // the directory is gone; relative paths still work
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

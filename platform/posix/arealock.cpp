// arealock.cpp: the lock of a download area on POSIX: flock on the
// directory itself, which every run that works on it opens, whatever path it
// was named by.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"

int HostLockDirectory(const std::string& dir, HostLock& lock) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return PosixErrorCode(errno);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? kDosAreaLocked : PosixErrorCode(error);
  }
  lock = fd;
  return 0;
}

void HostUnlockDirectory(HostLock lock) {
  close(static_cast<int>(lock));
}

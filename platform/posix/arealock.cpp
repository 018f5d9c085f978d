// arealock.cpp: the area a run works on, on POSIX. Its directory is opened
// once when the area begins, as the sysop wrote its path; that descriptor
// holds the area's lock (flock on the directory itself, which every run that
// works on it opens, whatever path it was named by), and every file of the
// area is found through it until the area ends, so a swap of the area or of
// a parent directory for a link after that changes nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"

namespace {

// The area that is being worked: its path with a closing slash, and the
// descriptor of its directory, or the error of the open that failed.
struct OpenArea {
  bool Begun = false;
  std::string Path;
  int Dir = -1;
  int Error = 0;
};

OpenArea gArea;

void EndArea() {
  if (gArea.Dir >= 0) close(gArea.Dir);
  gArea = OpenArea{};
}

std::string WithSlash(const std::string& dir) {
  return !dir.empty() && dir.back() == '/' ? dir : dir + "/";
}

}  // namespace

int PosixFindPlace(const std::string& path, PosixPlace& place) {
  place.Dir = AT_FDCWD;
  place.Name = path;
  place.InArea = false;
  if (!gArea.Begun || path.size() <= gArea.Path.size() ||
      path.compare(0, gArea.Path.size(), gArea.Path) != 0 ||
      path.find('/', gArea.Path.size()) != std::string::npos) {
    return 0;
  }
  if (gArea.Dir < 0) return PosixErrorCode(gArea.Error);
  place.Dir = gArea.Dir;
  place.Name = path.substr(gArea.Path.size());
  place.InArea = true;
  return 0;
}

int PosixAreaDirectory(const std::string& dir) {
  if (!gArea.Begun || WithSlash(dir) != gArea.Path) return -1;
  return gArea.Dir >= 0 ? gArea.Dir : kPosixAreaNotOpen;
}

// A directory that cannot be read is still opened to be found through
// (O_PATH), without a lock.
int HostLockDirectory(const std::string& dir, HostLock& lock) {
  EndArea();
  gArea.Begun = true;
  gArea.Path = WithSlash(dir);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) {
    gArea.Dir = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    gArea.Error = errno;
    return PosixErrorCode(EACCES);
  }
  if (fd < 0) {
    gArea.Error = errno;
    return PosixErrorCode(errno);
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      close(fd);
      EndArea();
      return kDosAreaLocked;
    }
    gArea.Dir = fd;
    return PosixErrorCode(error);
  }
  gArea.Dir = fd;
  lock = fd;
  return 0;
}

void HostUnlockDirectory(HostLock lock) {
  if (static_cast<int>(lock) == gArea.Dir) {
    EndArea();
  } else {
    close(static_cast<int>(lock));
  }
}

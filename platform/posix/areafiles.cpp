// areafiles.cpp: the files the program reads and writes in download areas,
// where strangers put files, and the state of open files. A name is first
// looked at without following a link, which opens nothing: a FIFO, device
// or directory under it is refused before anything is opened. The file is
// then opened without following a link and without waiting, and must be the
// one looked at, so a name swapped meanwhile is refused too. The index files
// are never opened through a link; an archive is, one link at a time, each
// read through its own descriptor, when the link has the owner of the file at
// the end of the chain or belongs to the user running the program.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/posix/posixhost.h"

namespace {

constexpr int kRefused = 5;
constexpr int kMaxLinks = 8;

// A descriptor that is closed when it goes out of scope, unless it is only
// borrowed (Borrow).
struct OwnedFd {
  int Fd = -1;
  bool Borrowed = false;
  explicit OwnedFd(int fd) : Fd(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { Reset(-1); }
  void Reset(int fd) {
    if (Fd >= 0 && !Borrowed) close(Fd);
    Fd = fd;
    Borrowed = false;
  }
  void Borrow(int fd) {
    Reset(fd);
    Borrowed = true;
  }
  int Release() {
    const int fd = Fd;
    Fd = -1;
    return fd;
  }
};

// One openat with O_CLOEXEC; the mode only where a file may be made, so
// that the checked form of the call is used for every other open.
int OpenOnce(int dir, const std::string& name, int flags, mode_t mode) {
  if ((flags & O_CREAT) != 0) return openat(dir, name.c_str(), flags | O_CLOEXEC, mode);
  return openat(dir, name.c_str(), flags | O_CLOEXEC);
}

// open, again after a signal unless a break is pending; -1 with errno set.
int OpenRetried(int dir, const std::string& name, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = OpenOnce(dir, name, flags, mode);
    if (fd >= 0 || errno != EINTR || !PosixRetryAfterSignal()) return fd;
  }
}

// The flags of the mode without O_TRUNC: a file is emptied only after it
// passed the checks.
int AccessFlags(HostOpenMode mode) {
  return PosixOpenFlags(mode) & ~O_TRUNC;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A regular file with this one name; a file with another name somewhere
// else (a hard link) would be changed there too.
bool PlainFile(const struct stat& info) {
  return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

// Takes O_NONBLOCK off a descriptor opened with these flags (the open must
// not wait on a FIFO; what is read and written later may). F_SETFL keeps
// the access mode and looks only at the flags it can change, so the flags
// of the open say it all.
int Blocking(int fd, int openFlags) {
  return fcntl(fd, F_SETFL, openFlags & ~O_NONBLOCK) == 0 ? 0 : PosixErrorCode(errno);
}

// openat, again after a signal unless a break is pending; -1 with errno set
// on failure.
int OpenAt(int dir, const std::string& name, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = OpenOnce(dir, name, flags, mode);
    if (fd >= 0 || errno != EINTR || PosixInterrupted()) return fd;
  }
}

// What is under the name now, without following a link or opening
// anything: 0 and `info`, 2 when nothing is, or the refusal or error.
int LookAt(const PosixPlace& place, struct stat& info) {
  if (fstatat(place.Dir, place.Name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return PosixErrorCode(errno);
  }
  return PlainFile(info) ? 0 : kRefused;
}

// The directory part of a path (what a name is opened in) and its last name.
void SplitLast(const std::string& path, std::string& dir, std::string& name) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
    return;
  }
  dir = slash == 0 ? "/" : path.substr(0, slash);
  name = path.substr(slash + 1);
}

// The text of the link that the O_PATH descriptor stands for.
bool ReadLink(int link, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = readlinkat(link, "", buffer.data(), buffer.size());
    if (length < 0) return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Whether every link on the way has the owner of the file it leads to, or
// belongs to the user running the program.
bool LinksMayBeFollowed(const std::vector<uid_t>& linkOwners, uid_t fileOwner) {
  for (uid_t owner : linkOwners) {
    if (owner != fileOwner && owner != geteuid()) return false;
  }
  return true;
}

// Follows the symbolic links of the name in the directory (AT_FDCWD: of
// the path) one at a time, each read through its own descriptor, to what is
// at their end: its directory, name and state, and the owners of the links on
// the way. Returns 0 or the error code; 2 with the directory and name where
// nothing is at the end.
int FollowLinks(int start, const std::string& path, OwnedFd& dir, std::string& name,
                struct stat& info, std::vector<uid_t>& linkOwners) {
  std::string dirName;
  if (start == AT_FDCWD) {
    SplitLast(path, dirName, name);
  } else {
    dirName = ".";
    name = path;
  }
  // A name in the directory of a descriptor is looked at through it.
  if (start == AT_FDCWD) {
    dir.Reset(OpenAt(start, dirName, O_PATH | O_DIRECTORY));
    if (dir.Fd < 0) return PosixErrorCode(errno);
  } else {
    dir.Borrow(start);
  }
  for (int links = 0;; ++links) {
    if (name.empty()) return kRefused;  // the path names a directory
    // What is not a link is only looked at; a link is read through its
    // own descriptor, so that its text is that of the link looked at.
    if (fstatat(dir.Fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return PosixErrorCode(errno);
    }
    if (!S_ISLNK(info.st_mode)) return 0;
    if (links == kMaxLinks) return PosixErrorCode(ELOOP);
    OwnedFd seen(OpenAt(dir.Fd, name, O_PATH | O_NOFOLLOW));
    if (seen.Fd < 0) return PosixErrorCode(errno);
    if (fstat(seen.Fd, &info) != 0) return PosixErrorCode(errno);
    if (!S_ISLNK(info.st_mode)) return 0;
    linkOwners.push_back(info.st_uid);
    std::string target;
    if (!ReadLink(seen.Fd, target)) return PosixErrorCode(errno);
    std::string targetDir;
    SplitLast(target, targetDir, name);
    // A relative target is read from the directory that holds the link.
    const int next = OpenAt(dir.Fd, targetDir, O_PATH | O_DIRECTORY);
    if (next < 0) {
      const int error = PosixErrorCode(errno);
      name.clear();  // nothing is at the end, and no directory to make it in
      return error;
    }
    dir.Reset(next);
  }
}

// Opens the regular file `name` in `dir` that `seen` describes, for reading
// or for reading and writing, and checks it against the rules.
// The archive is read without touching its access time (O_NOATIME), so that
// a dry run and a stamp that finds the banner already there leave its dates
// as they were; the kernel allows that flag only to the file's owner and to
// root, and anyone else reads as usual.
int OpenChecked(int dir, const std::string& name, const struct stat& seen, bool write,
                const std::vector<uid_t>& linkOwners, HostFd& fd) {
  int flags = (write ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_NOATIME;
  OwnedFd file(OpenAt(dir, name, flags));
  if (file.Fd < 0 && errno == EPERM) {
    flags &= ~O_NOATIME;
    file.Reset(OpenAt(dir, name, flags));
  }
  if (file.Fd < 0) return errno == ELOOP ? kRefused : PosixErrorCode(errno);
  struct stat info {};
  if (fstat(file.Fd, &info) != 0) return PosixErrorCode(errno);
  if (!PlainFile(info) || !SameFile(info, seen)) return kRefused;
  if (!LinksMayBeFollowed(linkOwners, info.st_uid)) return kRefused;
  if (write && PosixReadOnly(info)) return kRefused;
  if (int error = Blocking(file.Fd, flags)) return error;
  fd = file.Release();
  return 0;
}

// A file that a root run makes in a directory gets the directory's owner and
// group: the board's user must be able to work on it in a later run of its
// own.
void OwnAsDirectory(int fd, const PosixPlace& place) {
  if (geteuid() != 0) return;
  struct stat dir {};
  int looked;
  if (place.InArea) {
    looked = fstat(place.Dir, &dir);
  } else {
    std::string dirName;
    std::string name;
    SplitLast(place.Name, dirName, name);
    looked = stat(dirName.c_str(), &dir);
  }
  if (looked != 0) return;
  const int owned = fchown(fd, dir.st_uid, dir.st_gid);
  static_cast<void>(owned);
}

constexpr int64_t kNanosPerSecond = 1000000000;

// How long ago a change must be for a later one to get another time.
constexpr int64_t kChangeTimeGrain = 2 * kNanosPerSecond;

int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * kNanosPerSecond + time.tv_nsec;
}

struct timespec TimeSpec(int64_t nanoseconds) {
  int64_t seconds = nanoseconds / kNanosPerSecond;
  int64_t rest = nanoseconds % kNanosPerSecond;
  if (rest < 0) {
    rest += kNanosPerSecond;
    --seconds;
  }
  struct timespec time {};
  time.tv_sec = static_cast<time_t>(seconds);
  time.tv_nsec = static_cast<long>(rest);
  return time;
}

}  // namespace

int HostOpenPlainFile(const std::string& path, HostOpenMode mode, HostFd& fd) {
  PosixPlace place;
  if (int error = PosixFindPlace(path, place)) return error;
  const bool writes = mode != HostOpenMode::Read;
  // A name that was free when it was looked at is made new (O_EXCL): a file
  // put there meanwhile is looked at again, never taken for one of ours.
  for (int tries = 0;; ++tries) {
    struct stat seen {};
    bool exists = false;
    if (mode != HostOpenMode::CreateNew) {
      const int looked = LookAt(place, seen);
      if (looked != 0 && !(looked == 2 && HostModeMakes(mode))) return looked;
      exists = looked == 0;
      if (exists && writes && PosixReadOnly(seen)) return kRefused;
    }
    const int flags = AccessFlags(mode) | (exists ? 0 : O_EXCL);
    OwnedFd file(
        OpenRetried(place.Dir, place.Name, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666));
    if (file.Fd < 0) {
      if (errno == EEXIST && mode == HostOpenMode::CreateNew) return kNameTaken;
      if (errno == EEXIST && tries < 2) continue;
      // A link, a FIFO without a reader, a directory put there meanwhile.
      if (errno == ELOOP || errno == ENXIO || errno == EISDIR || errno == EEXIST) return kRefused;
      return PosixErrorCode(errno);
    }
    struct stat info {};
    if (fstat(file.Fd, &info) != 0) return PosixErrorCode(errno);
    if (!PlainFile(info) || (exists && !SameFile(info, seen))) return kRefused;
    if (!exists) OwnAsDirectory(file.Fd, place);
    if (int error = Blocking(file.Fd, flags)) return error;
    if (HostModeEmpties(mode) && info.st_size != 0 && ftruncate(file.Fd, 0) != 0) {
      return PosixErrorCode(errno);
    }
    fd = file.Release();
    return 0;
  }
}

int HostOpenAreaFile(const std::string& path, bool write, HostFd& fd) {
  PosixPlace place;
  if (int error = PosixFindPlace(path, place)) return error;
  OwnedFd dir(-1);
  std::string name;
  struct stat info {};
  std::vector<uid_t> linkOwners;
  if (int error = FollowLinks(place.Dir, place.Name, dir, name, info, linkOwners)) return error;
  if (!PlainFile(info)) return kRefused;
  return OpenChecked(dir.Fd, name, info, write, linkOwners, fd);
}

bool PosixLinkLeadsToAFile(int start, const std::string& name) {
  OwnedFd dir(-1);
  std::string last;
  struct stat info {};
  std::vector<uid_t> linkOwners;
  return FollowLinks(start, name, dir, last, info, linkOwners) == 0 && S_ISREG(info.st_mode) &&
         LinksMayBeFollowed(linkOwners, info.st_uid);
}

int PosixOpenWritten(const std::string& path, int flags, int& fd) {
  OwnedFd dir(-1);
  std::string name;
  struct stat info {};
  std::vector<uid_t> linkOwners;
  const int followed = FollowLinks(AT_FDCWD, path, dir, name, info, linkOwners);
  const bool missing = followed == 2 && (flags & O_CREAT) != 0 && dir.Fd >= 0 && !name.empty();
  if (followed != 0 && !missing) return followed;
  if (!missing && S_ISDIR(info.st_mode)) return kRefused;
  if (!missing && S_ISREG(info.st_mode) && PosixReadOnly(info)) return kRefused;
  // A file still to be made at the end of links: only through links of the
  // user running the program, since it has no owner yet to compare with.
  if (!LinksMayBeFollowed(linkOwners, missing ? geteuid() : info.st_uid)) return kRefused;
  // Without waiting: a FIFO without a reader is not opened (ENXIO) instead
  // of waited on for ever.
  const int open = (flags & ~O_TRUNC) | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
  bool made = false;
  OwnedFd file(-1);
  if (missing) {
    file.Reset(OpenAt(dir.Fd, name, open | O_EXCL, 0666));
    made = file.Fd >= 0;
  }
  // A file that came meanwhile is opened as one that was there; one that
  // another process holds a lease on is waited for.
  if (!made) file.Reset(OpenAt(dir.Fd, name, open & ~O_CREAT));
  if (file.Fd < 0 && errno == EWOULDBLOCK) {
    file.Reset(OpenAt(dir.Fd, name, open & ~O_CREAT & ~O_NONBLOCK));
  }
  if (file.Fd < 0) return errno == ELOOP ? kRefused : PosixErrorCode(errno);
  struct stat opened {};
  if (fstat(file.Fd, &opened) != 0) return PosixErrorCode(errno);
  if (S_ISDIR(opened.st_mode)) return kRefused;
  if (!missing && !SameFile(opened, info)) return kRefused;
  if (!LinksMayBeFollowed(linkOwners, opened.st_uid)) return kRefused;
  if (!made && S_ISREG(opened.st_mode) && (open & O_ACCMODE) != O_RDONLY && PosixReadOnly(opened)) {
    return kRefused;
  }
  const int now = fcntl(file.Fd, F_GETFL);
  if (now < 0 || fcntl(file.Fd, F_SETFL, now & ~O_NONBLOCK) != 0) return PosixErrorCode(errno);
  if (made && geteuid() == 0) {
    struct stat parent {};
    if (fstat(dir.Fd, &parent) == 0) {
      const int owned = fchown(file.Fd, parent.st_uid, parent.st_gid);
      static_cast<void>(owned);
    }
  }
  if ((flags & O_TRUNC) != 0 && S_ISREG(opened.st_mode) && opened.st_size != 0 &&
      ftruncate(file.Fd, 0) != 0) {
    return PosixErrorCode(errno);
  }
  fd = file.Release();
  return 0;
}

bool HostNamesOpenFile(const std::string& path, HostFd fd) {
  PosixPlace place;
  if (PosixFindPlace(path, place) != 0) return false;
  struct stat named {};
  struct stat open {};
  return fstatat(place.Dir, place.Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         PlainFile(named) && fstat(static_cast<int>(fd), &open) == 0 && SameFile(named, open);
}

int HostGetFileState(HostFd fd, DosFileState& state) {
  struct stat info {};
  if (fstat(static_cast<int>(fd), &info) != 0) return PosixErrorCode(errno);
  state.Owner = info.st_uid;
  state.Group = info.st_gid;
  state.Mode = info.st_mode & 07777;
  state.Device = info.st_dev;
  state.Inode = info.st_ino;
  state.Links = static_cast<uint32_t>(info.st_nlink);
  state.Ours = info.st_uid == geteuid();
  state.Modified = Nanoseconds(info.st_mtim);
  state.Accessed = Nanoseconds(info.st_atim);
  // A file system may keep its times as coarse as two seconds: a change
  // since then could give the file the very time it has.
  struct timespec now {};
  const int64_t changed = Nanoseconds(info.st_ctim);
  if (clock_gettime(CLOCK_REALTIME, &now) == 0 && Nanoseconds(now) - changed >= kChangeTimeGrain) {
    state.Changed = changed;
  }
  return 0;
}

// The owner and group first: a change of owner clears the set-id bits, which
// the mode then gives back as they were.
int HostSetFileState(HostFd fd, const DosFileState& state) {
  const int d = static_cast<int>(fd);
  struct stat info {};
  if (fstat(d, &info) != 0) return PosixErrorCode(errno);
  const bool ownerDiffers = info.st_uid != state.Owner || info.st_gid != state.Group;
  if (ownerDiffers) {
    // Without the right to give a file away, the group alone may still be
    // one of the user's own. Whatever the file got is read back below.
    if (fchown(d, state.Owner, state.Group) != 0 && errno == EPERM && info.st_gid != state.Group) {
      const int groupSet = fchown(d, static_cast<uid_t>(-1), state.Group);
      static_cast<void>(groupSet);
    }
  }
  mode_t mode = state.Mode & 07777;
  if (ownerDiffers) {
    // A set-id bit goes only with its owner: a file that stays another
    // user's (the program may not give it away) must not run as that user.
    if (fstat(d, &info) != 0) return PosixErrorCode(errno);
    if (info.st_uid != state.Owner) mode &= ~static_cast<mode_t>(S_ISUID);
    if (info.st_gid != state.Group) mode &= ~static_cast<mode_t>(S_ISGID);
  } else if ((info.st_mode & 07777) == mode) {
    return 0;
  }
  if (fchmod(d, mode) != 0 && errno != EPERM) return PosixErrorCode(errno);
  return 0;
}

int HostSetFileTimes(HostFd fd, const DosFileState& state) {
  const struct timespec times[2] = {TimeSpec(state.Accessed), TimeSpec(state.Modified)};
  return futimens(static_cast<int>(fd), times) == 0 ? 0 : PosixErrorCode(errno);
}

// packerrights.cpp: whose rights a packer has on POSIX. A packer opens the
// archive by its path after the program checked it, and a local user can
// swap or retarget what that path names meanwhile. Run as root, the packer
// therefore runs with the user and group of the archive that the program
// opened and checked, so that it can change only what that owner could; an
// archive of root's goes to a packer (as root) only in a directory that
// root alone can write.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/posixhost.h"

namespace {

// Only root can write the directory: it is root's, without group or other
// write bits.
bool OnlyRootWrites(const struct stat& dir) {
  return dir.st_uid == 0 && (dir.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool HostMayHandToPacker(const std::string& path, HostFd archive) {
  if (geteuid() != 0) return true;
  struct stat file {};
  if (fstat(static_cast<int>(archive), &file) != 0) return false;
  if (file.st_uid != 0) return true;
  PosixPlace place;
  if (PosixFindPlace(path, place) != 0) return false;
  struct stat dir {};
  if (place.InArea) {
    if (fstat(place.Dir, &dir) != 0) return false;
  } else {
    const size_t slash = path.rfind('/');
    const std::string parent = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (stat(parent.c_str(), &dir) != 0) return false;
  }
  return OnlyRootWrites(dir);
}

bool PosixPackerRights(HostFd archive, uid_t& user, gid_t& group) {
  if (archive == kNoHostFd || geteuid() != 0) return false;
  struct stat file {};
  if (fstat(static_cast<int>(archive), &file) != 0 || file.st_uid == 0) return false;
  user = file.st_uid;
  group = file.st_gid;
  return true;
}

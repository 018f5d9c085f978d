// packerrights.cpp: whose rights a packer has on POSIX. A packer opens the
// archive by its path after the program checked it, and a local user can
// swap or retarget what that path names meanwhile. Run as root, the packer
// therefore runs with the user and group of the archive that the program
// opened and checked, so that it can change only what that owner could; an
// archive of root's goes to a packer (as root) only in a directory that
// root alone can write.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/posix/posixhost.h"

namespace {

// The whole of a small file under /proc; "" when it cannot be read.
std::string ReadProcFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buffer[512];
  const ssize_t got = read(fd, buffer, sizeof buffer);
  close(fd);
  return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : "";
}

// The process group of a process, from /proc/PID/stat; -1 when unknown.
pid_t GroupOf(const std::string& pid) {
  const std::string stat = ReadProcFile("/proc/" + pid + "/stat");
  // After the name in parentheses: state, parent, process group.
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return -1;
  char state = 0;
  long parent = 0;
  long group = 0;
  if (std::sscanf(stat.c_str() + end + 1, " %c %ld %ld", &state, &parent, &group) != 3) return -1;
  return static_cast<pid_t>(group);
}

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

bool PosixPackerWaitsOnFifo(pid_t group) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return false;
  bool waits = false;
  while (const dirent* entry = readdir(processes)) {
    const std::string pid = entry->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (GroupOf(pid) != group) continue;
    // The kernel's place where the process sleeps: the open of a FIFO waits
    // there for the other end.
    if (ReadProcFile("/proc/" + pid + "/wchan") == "wait_for_partner") {
      waits = true;
      break;
    }
  }
  closedir(processes);
  return waits;
}

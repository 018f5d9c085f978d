// areafiles.cpp: the files the program reads and writes in download areas,
// where strangers put files, and the state of open files. A file of the area
// that is being worked is opened through the area's directory handle. The
// name itself is opened, never the target of a link (a reparse point), and
// the file must be a regular file on a disk with that one name, which no
// other process holds a byte-range lock on.
#include <string>

#include "platform/win32/win32host.h"

namespace {

constexpr int kRefused = 5;
constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

// FILETIME counts 100 ns from 1 January 1601.
constexpr int64_t kTicksTo1970 = 116444736000000000;
constexpr int64_t kNanosPerTick = 100;

int64_t Nanoseconds(const FILETIME& time) {
  const int64_t ticks =
      static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  return (ticks - kTicksTo1970) * kNanosPerTick;
}

FILETIME FileTime(int64_t nanoseconds) {
  const auto ticks = static_cast<uint64_t>(nanoseconds / kNanosPerTick + kTicksTo1970);
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(ticks);
  time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return time;
}

bool PlainFile(HANDLE file, BY_HANDLE_FILE_INFORMATION& info) {
  return GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & kNotPlain) == 0 && info.nNumberOfLinks == 1;
}

// The whole file, locked for this handle alone while it is open: another
// process that holds a lock on a part of it (or takes one meanwhile) would
// make a read or write fail half-way. False when another process holds one.
bool LockWhole(HANDLE file) {
  OVERLAPPED from{};
  return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                    MAXDWORD, &from) != 0;
}

}  // namespace

int HostOpenPlainFile(const std::string& path, HostOpenMode mode, HostFd& fd) {
  Win32Place place;
  if (int error = Win32FindPlace(path, place)) return error;
  if (place.Name.empty()) return 2;
  const bool writes = mode != HostOpenMode::Read;
  const DWORD access = writes ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  DWORD opened = 0;  // ERROR_ALREADY_EXISTS: OPEN_ALWAYS found the file
  HANDLE file = Win32CreateFile(place, access, kShareAll, Win32Disposition(mode),
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, opened);
  if (file == INVALID_HANDLE_VALUE) {
    if (opened == ERROR_FILE_EXISTS || opened == ERROR_ALREADY_EXISTS) return kNameTaken;
    return Win32ErrorCode(opened);
  }
  const bool existed = opened == ERROR_ALREADY_EXISTS || Win32Disposition(mode) == OPEN_EXISTING;
  BY_HANDLE_FILE_INFORMATION info;
  if (!PlainFile(file, info) ||
      (writes && existed && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) ||
      !LockWhole(file)) {
    CloseHandle(file);
    return kRefused;
  }
  if (HostModeEmpties(mode) && !SetEndOfFile(file)) {
    const int error = Win32LastError();
    CloseHandle(file);
    return error;
  }
  fd = reinterpret_cast<HostFd>(file);
  return 0;
}

// An archive is opened as an index file is, but never emptied, and for its
// state only the attributes are asked for. A device has no file information;
// GetFileType is not asked, because under wine it counts as a read and
// changes the access time that KEEPDATE gives back.
int HostOpenAreaFile(const std::string& path, bool write, HostFd& fd) {
  Win32Place place;
  if (int error = Win32FindPlace(path, place)) return error;
  if (place.Name.empty()) return 2;
  const DWORD access =
      write ? GENERIC_READ | GENERIC_WRITE : FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
  // The in-place writer's open denies writers: an archive that another
  // process writes (an upload still arriving) gives a sharing violation
  // (32), and none can begin while the writer works.
  const DWORD share = write ? FILE_SHARE_READ | FILE_SHARE_DELETE : kShareAll;
  DWORD error = 0;
  HANDLE file = Win32CreateFile(place, access, share, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, error);
  if (file == INVALID_HANDLE_VALUE) return Win32ErrorCode(error);
  BY_HANDLE_FILE_INFORMATION info;
  const bool plain = GetFileInformationByHandle(file, &info) &&
                     (info.dwFileAttributes & kNotPlain) == 0 && info.nNumberOfLinks == 1 &&
                     !(write && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0);
  if (!plain) {
    CloseHandle(file);
    return kRefused;
  }
  fd = reinterpret_cast<HostFd>(file);
  return 0;
}

// A name is looked at here only by opening it.
bool HostNamesOpenFile(const std::string&, HostFd) {
  return false;
}

// Windows keeps a file's owner in its security descriptor, which a new file
// inherits from its directory; of the attributes the hidden one is carried.
int HostGetFileState(HostFd fd, DosFileState& state) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(Win32Handle(fd), &info)) return Win32LastError();
  state.Mode = info.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN;
  state.Device = info.dwVolumeSerialNumber;
  state.Inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  state.Links = info.nNumberOfLinks;
  state.Ours = true;
  state.Modified = Nanoseconds(info.ftLastWriteTime);
  state.Accessed = Nanoseconds(info.ftLastAccessTime);
  return 0;
}

int HostSetFileState(HostFd fd, const DosFileState& state) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(Win32Handle(fd), FileBasicInfo, &basic, sizeof basic)) {
    return Win32LastError();
  }
  DWORD attributes =
      (basic.FileAttributes & ~FILE_ATTRIBUTE_HIDDEN) | (state.Mode & FILE_ATTRIBUTE_HIDDEN);
  if (attributes == 0) attributes = FILE_ATTRIBUTE_NORMAL;
  if (attributes == basic.FileAttributes) return 0;
  basic.FileAttributes = attributes;
  // Zero times stay as they are.
  basic.CreationTime.QuadPart = 0;
  basic.LastAccessTime.QuadPart = 0;
  basic.LastWriteTime.QuadPart = 0;
  basic.ChangeTime.QuadPart = 0;
  return SetFileInformationByHandle(Win32Handle(fd), FileBasicInfo, &basic, sizeof basic)
             ? 0
             : Win32LastError();
}

int HostSetFileTimes(HostFd fd, const DosFileState& state) {
  const FILETIME accessed = FileTime(state.Accessed);
  const FILETIME modified = FileTime(state.Modified);
  return SetFileTime(Win32Handle(fd), nullptr, &accessed, &modified) ? 0 : Win32LastError();
}

// Before a packer: an open of the archive that denies writers fails while
// another process has it open for writing. It is closed at once, since the
// packer itself must be able to write the archive; the in-place writer's
// own open denies writers already. The open is of the file the handle
// holds, whatever its name names by now.
int HostHoldFile(HostFd fd, bool write) {
  if (write) return 0;
  DWORD error = 0;
  HANDLE check =
      Win32ReopenFile(Win32Handle(fd), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, error);
  if (check == INVALID_HANDLE_VALUE) {
    return error == ERROR_SHARING_VIOLATION ? kDosFileInUse : 0;
  }
  CloseHandle(check);
  return 0;
}

int HostReleaseFile(HostFd) {
  return 0;
}

bool HostHoldBroken(HostFd) {
  return false;
}

// Commands run with the program's own rights here, and a packer gets the
// archive's path: it must name the archive that was opened and checked, in
// the directory that the area's handle holds, as the packer starts.
bool HostMayHandToPacker(const std::string& path, HostFd archive) {
  Win32Place place;
  if (Win32FindPlace(path, place) != 0) return false;
  if (place.Root == nullptr) return true;
  return Win32AreaStillNamed() && Win32PathNamesFile(path, Win32Handle(archive), true);
}

// files.cpp: the Windows calls behind the shared file code (open, read,
// write, size, truncate, flush, close), and attributes, erase and rename.
#include <wchar.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/openfiles.h"
#include "platform/win32/win32host.h"

#include <winternl.h>  // after windows.h, which it builds on

namespace {

constexpr DWORD kMaxChunk = 1u << 30;  // bytes per ReadFile or WriteFile

// The place of a read or write at an offset; nullptr for the current position.
OVERLAPPED* At(int64_t offset, OVERLAPPED& place) {
  if (offset == kCurrentPosition) return nullptr;
  place = OVERLAPPED{};
  if (offset == kEndOfFile) {
    // Both halves all ones: at the end of the file, in one step.
    place.Offset = 0xFFFFFFFF;
    place.OffsetHigh = 0xFFFFFFFF;
    return &place;
  }
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return &place;
}

DWORD Chunk(size_t length) {
  return length > kMaxChunk ? kMaxChunk : static_cast<DWORD>(length);
}

// What the name at the place is itself (a link as a link, not its target):
// its attributes, or INVALID_FILE_ATTRIBUTES and the Windows error.
DWORD AttributesAt(const Win32Place& place, DWORD& error) {
  if (place.Root == nullptr) {
    const DWORD found = GetFileAttributesW(place.Name.c_str());
    error = GetLastError();
    return found;
  }
  HANDLE file = Win32CreateFile(place, FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, error);
  if (file == INVALID_HANDLE_VALUE) return INVALID_FILE_ATTRIBUTES;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  error = known ? 0 : GetLastError();
  CloseHandle(file);
  return known ? info.dwFileAttributes : INVALID_FILE_ATTRIBUTES;
}

// A read-only file cannot be written or erased. Windows refuses this itself,
// but not for every account on every file system; the check makes the rule
// hold everywhere.
bool IsReadOnly(const Win32Place& place) {
  DWORD error = 0;
  const DWORD attributes = AttributesAt(place, error);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The rename of an open file to a name in the area's directory, by the
// handles. (SetFileInformationByHandle's form of it is not in every Windows
// the program meets.)
struct RenameTo {
  BOOLEAN ReplaceIfExists;
  HANDLE RootDirectory;
  ULONG FileNameLength;
  WCHAR FileName[1];
};

int RenameInArea(HANDLE file, const Win32Place& target) {
  std::vector<uint8_t> buffer(sizeof(RenameTo) + target.Name.size() * sizeof(wchar_t));
  auto* rename = reinterpret_cast<RenameTo*>(buffer.data());
  rename->ReplaceIfExists = TRUE;
  rename->RootDirectory = target.Root;
  rename->FileNameLength = static_cast<ULONG>(target.Name.size() * sizeof(wchar_t));
  std::memcpy(rename->FileName, target.Name.data(), rename->FileNameLength);
  IO_STATUS_BLOCK status{};
  const NTSTATUS renamed = NtSetInformationFile(
      file, &status, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
  return NT_SUCCESS(renamed) ? 0 : Win32ErrorCode(RtlNtStatusToDosError(renamed));
}

}  // namespace

// The path is UTF-8.
int HostOpen(const std::string& path, HostOpenMode mode, HostFd& fd) {
  const std::wstring wide = Win32Wide(path);
  if (wide.empty()) return 2;
  if (mode != HostOpenMode::Read && IsReadOnly(Win32Place{nullptr, wide})) return 5;
  const DWORD access = mode == HostOpenMode::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // A created file is opened whatever its attributes and then emptied, so a
  // hidden file is rewritten like any other.
  HANDLE file = CreateFileW(wide.c_str(), access, kShareAll, nullptr, Win32Disposition(mode),
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Win32LastError();
  // What is read (the configuration, the file-area list, the banner) must
  // be a file on a disk or the null device: a pipe or another device could
  // make the program wait or read for ever.
  if (mode == HostOpenMode::Read && GetFileType(file) != FILE_TYPE_DISK &&
      _wcsicmp(wide.c_str(), L"NUL") != 0 && _wcsicmp(wide.c_str(), L"\\\\.\\NUL") != 0) {
    CloseHandle(file);
    return 5;
  }
  // A device (NUL, CON) has nothing to empty.
  if (HostModeEmpties(mode) && GetFileType(file) == FILE_TYPE_DISK && !SetEndOfFile(file)) {
    const int error = Win32LastError();
    CloseHandle(file);
    return error;
  }
  fd = reinterpret_cast<HostFd>(file);
  return 0;
}

int HostRead(HostFd fd, uint8_t* data, size_t length, int64_t offset, size_t& got) {
  OVERLAPPED place;
  DWORD read = 0;
  got = 0;
  if (!ReadFile(Win32Handle(fd), data, Chunk(length), &read, At(offset, place))) {
    const DWORD error = GetLastError();
    // The end of the file, or of a pipe whose writer has gone.
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE ? 0 : Win32ErrorCode(error);
  }
  got = read;
  return 0;
}

int HostWrite(HostFd fd, const uint8_t* data, size_t length, int64_t offset, size_t& written) {
  OVERLAPPED place;
  DWORD done = 0;
  written = 0;
  // A device or a pipe has no end to write at.
  if (offset == kEndOfFile && GetFileType(Win32Handle(fd)) != FILE_TYPE_DISK)
    offset = kCurrentPosition;
  if (!WriteFile(Win32Handle(fd), data, Chunk(length), &done, At(offset, place))) {
    return Win32LastError();
  }
  written = done;
  return 0;
}

// Only disk files have positions; a device or a pipe gives -1.
int HostSize(HostFd fd, int64_t& size) {
  size = -1;
  if (GetFileType(Win32Handle(fd)) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER found;
  if (!GetFileSizeEx(Win32Handle(fd), &found)) return Win32LastError();
  size = found.QuadPart;
  return 0;
}

// Leaves the position at the new end.
int HostTruncate(HostFd fd, int64_t size) {
  LARGE_INTEGER distance;
  distance.QuadPart = size;
  if (!SetFilePointerEx(Win32Handle(fd), distance, nullptr, FILE_BEGIN)) return Win32LastError();
  return SetEndOfFile(Win32Handle(fd)) ? 0 : Win32LastError();
}

// A lock the file holds goes with it at once, not when the system gets to it.
int HostClose(HostFd fd) {
  OVERLAPPED from{};
  UnlockFileEx(Win32Handle(fd), 0, MAXDWORD, MAXDWORD, &from);
  return CloseHandle(Win32Handle(fd)) ? 0 : Win32LastError();
}

// Windows has no such test short of opening; the read-only attribute, which
// the caller has looked at, is what keeps the program from writing a file.
bool HostMayWrite(const std::string&, bool) {
  return true;
}

int HostFlush(HostFd fd) {
  return FlushFileBuffers(Win32Handle(fd)) ? 0 : Win32LastError();
}

// NTFS writes a directory's entries through its own log.
int HostFlushDirectory(const std::string&) {
  return 0;
}

namespace {

// The files written in place since the last HostFlushArea, each through a
// handle of its own, so that a file closed meanwhile can still be flushed.
std::vector<HANDLE> gWrittenFiles;

}  // namespace

void HostNoteAreaWrite(HostFd fd) {
  HANDLE copy = nullptr;
  const HANDLE process = GetCurrentProcess();
  if (!DuplicateHandle(process, Win32Handle(fd), process, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    return;
  }
  gWrittenFiles.push_back(copy);
}

// Windows flushes file by file. A handle opened without the right to write
// (a file whose times alone were set) cannot be flushed; its change is the
// file system's own metadata, which NTFS keeps in its log.
int HostFlushArea(const std::string&) {
  int error = 0;
  for (HANDLE file : gWrittenFiles) {
    if (!FlushFileBuffers(file) && GetLastError() != ERROR_ACCESS_DENIED && error == 0) {
      error = Win32LastError();
    }
    CloseHandle(file);
  }
  gWrittenFiles.clear();
  return error;
}

int HostBadArgument() {
  return ERROR_INVALID_PARAMETER;
}

int HostGetAttributes(const std::string& path, uint16_t& attributes) {
  Win32Place place;
  if (int error = Win32FindPlace(path, place)) return error;
  if (place.Name.empty()) return 2;
  DWORD error = 0;
  const DWORD found = AttributesAt(place, error);
  if (found == INVALID_FILE_ATTRIBUTES) return Win32ErrorCode(error);
  // The DOS bits have the same values on Windows.
  attributes = static_cast<uint16_t>(
      found & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive));
  return 0;
}

namespace {

int Rename(const std::string& from, const std::string& to) {
  Win32Place source;
  Win32Place target;
  if (int error = Win32FindPlace(from, source)) return error;
  if (int error = Win32FindPlace(to, target)) return error;
  if (source.Name.empty() || target.Name.empty()) return 2;
  if (IsReadOnly(target)) return 5;
  if (source.Root == nullptr || target.Root == nullptr) {
    return MoveFileExW(Win32Wide(from).c_str(), Win32Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? 0
               : Win32LastError();
  }
  DWORD error = 0;
  HANDLE file = Win32CreateFile(source, DELETE, kShareAll, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, error);
  if (file == INVALID_HANDLE_VALUE) return Win32ErrorCode(error);
  const int code = Win32AreaStillNamed() ? RenameInArea(file, target) : 5;
  CloseHandle(file);
  return code;
}

}  // namespace

// A file of the area is erased through the handle it is opened by. Wine
// takes the erase (and a rename) by the path it saw at that open, so the
// area's path must still name its directory.
int HostErase(const std::string& path) {
  Win32Place place;
  if (int error = Win32FindPlace(path, place)) return error;
  if (place.Name.empty()) return 2;
  if (place.Root == nullptr) {
    if (IsReadOnly(place)) return 5;
    return DeleteFileW(place.Name.c_str()) ? 0 : Win32LastError();
  }
  DWORD error = 0;
  HANDLE file =
      Win32CreateFile(place, DELETE, kShareAll, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, error);
  if (file == INVALID_HANDLE_VALUE) return Win32ErrorCode(error);
  BY_HANDLE_FILE_INFORMATION info;
  int code = 0;
  if (!GetFileInformationByHandle(file, &info)) {
    code = Win32LastError();
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 || !Win32AreaStillNamed()) {
    code = 5;
  } else {
    FILE_DISPOSITION_INFO erase{TRUE};
    if (!SetFileInformationByHandle(file, FileDispositionInfo, &erase, sizeof erase)) {
      code = Win32LastError();
    }
  }
  CloseHandle(file);
  return code;
}

int HostRename(const std::string& from, const std::string& to) {
  return NoteFailure(to, Rename(from, to));
}

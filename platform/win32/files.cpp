// files.cpp: the Windows calls behind the shared file code (open, read,
// write, size, seek, truncate, flush, close), and attributes, erase and
// rename.
#include <wchar.h>

#include <string>

#include "platform/dosservices.h"
#include "platform/openfiles.h"
#include "platform/win32/win32host.h"

namespace {

constexpr DWORD kMaxChunk = 1u << 30;  // bytes per ReadFile or WriteFile

// A read-only file cannot be written or erased. Windows refuses this itself,
// but not for every account on every file system; the check makes the rule
// hold everywhere.
bool IsReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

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

}  // namespace

// The path is UTF-8.
int HostOpen(const std::string& path, HostOpenMode mode, HostFd& fd) {
  const std::wstring wide = Win32Wide(path);
  if (wide.empty()) return 2;
  if (mode != HostOpenMode::Read && IsReadOnly(wide)) return 5;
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

int HostBadArgument() {
  return ERROR_INVALID_PARAMETER;
}

int DosGetAttributes(const std::string& path, uint16_t& attributes) {
  CheckBreak();
  const std::wstring wide = Win32Wide(path);
  if (wide.empty()) return 2;
  const DWORD found = GetFileAttributesW(wide.c_str());
  if (found == INVALID_FILE_ATTRIBUTES) return Win32LastError();
  // The DOS bits have the same values on Windows.
  attributes = static_cast<uint16_t>(
      found & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive));
  return 0;
}

int DosErase(const std::string& path) {
  CheckBreak();
  const std::wstring wide = Win32Wide(path);
  if (wide.empty()) return 2;
  if (IsReadOnly(wide)) return NoteFailure(path, 5);
  return NoteFailure(path, DeleteFileW(wide.c_str()) ? 0 : Win32LastError());
}

int DosRename(const std::string& from, const std::string& to) {
  CheckBreak();
  const std::wstring wideFrom = Win32Wide(from);
  const std::wstring wideTo = Win32Wide(to);
  if (wideFrom.empty() || wideTo.empty()) return 2;
  if (IsReadOnly(wideTo)) return NoteFailure(to, 5);
  return NoteFailure(to, MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING)
                             ? 0
                             : Win32LastError());
}

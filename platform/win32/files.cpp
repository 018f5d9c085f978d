// files.cpp: the open-file table, attributes, close, erase and rename.
#include <string>

#include "platform/dosservices.h"
#include "platform/win32/openfiles.h"
#include "platform/win32/win32host.h"

namespace {

constexpr int kMaxOpenFiles = 32;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kMaxChunk = 1u << 30;  // bytes per ReadFile or WriteFile

Win32OpenFile gFiles[kMaxOpenFiles];

// A read-only file cannot be written or erased. Windows refuses this itself,
// but not for every account on every file system; the check makes the rule
// hold everywhere.
bool IsReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

int AddFile(HANDLE file, Win32FileKind kind, DosHandle& handle) {
  for (int slot = 0; slot < kMaxOpenFiles; ++slot) {
    if (gFiles[slot].Kind != Win32FileKind::Closed) continue;
    gFiles[slot] = Win32OpenFile{};
    gFiles[slot].Kind = kind;
    gFiles[slot].File = file;
    handle = slot + 1;
    return 0;
  }
  CloseHandle(file);
  return 4;
}

OVERLAPPED At(int64_t offset) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(offset);
  place.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return place;
}

DWORD Chunk(size_t length) {
  return length > kMaxChunk ? kMaxChunk : static_cast<DWORD>(length);
}

}  // namespace

int Win32OpenPath(const std::string& path, Win32Open how, Win32FileKind kind, DosHandle& handle) {
  HostCheckBreak();
  const std::wstring wide = Win32Wide(path);
  if (wide.empty()) return 2;
  if (how != Win32Open::Read && IsReadOnly(wide)) return 5;
  const DWORD access = how == Win32Open::Read ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  // A created file is opened whatever its attributes and then emptied, so a
  // hidden file is rewritten like any other.
  const DWORD disposition = how == Win32Open::CreateEmpty ? OPEN_ALWAYS : OPEN_EXISTING;
  HANDLE file = CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Win32LastError();
  // A device (NUL, CON) has nothing to empty.
  if (how == Win32Open::CreateEmpty && GetFileType(file) == FILE_TYPE_DISK && !SetEndOfFile(file)) {
    const int error = Win32LastError();
    CloseHandle(file);
    return error;
  }
  return AddFile(file, kind, handle);
}

Win32OpenFile* Win32FindFile(DosHandle handle, Win32FileKind kind) {
  if (handle < 1 || handle > kMaxOpenFiles) return nullptr;
  Win32OpenFile& file = gFiles[handle - 1];
  return file.Kind == kind ? &file : nullptr;
}

int Win32ReadAt(HANDLE file, uint8_t* data, size_t length, int64_t offset, size_t& got) {
  OVERLAPPED place = At(offset);
  DWORD read = 0;
  got = 0;
  if (!ReadFile(file, data, Chunk(length), &read, &place)) {
    const DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF ? 0 : Win32ErrorCode(error);
  }
  got = read;
  return 0;
}

int Win32WriteAt(HANDLE file, const uint8_t* data, size_t length, int64_t offset) {
  while (length > 0) {
    OVERLAPPED place = At(offset);
    DWORD written = 0;
    if (!WriteFile(file, data, Chunk(length), &written, &place)) return Win32LastError();
    if (written == 0) return 101;
    data += written;
    length -= written;
    offset += written;
  }
  return 0;
}

int Win32WriteAll(HANDLE file, const uint8_t* data, size_t length) {
  while (length > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, Chunk(length), &written, nullptr)) return Win32LastError();
    if (written == 0) return 101;
    data += written;
    length -= written;
  }
  return 0;
}

int DosGetAttributes(const std::string& path, uint16_t& attributes) {
  HostCheckBreak();
  const std::wstring wide = Win32Wide(path);
  if (wide.empty()) return 2;
  const DWORD found = GetFileAttributesW(wide.c_str());
  if (found == INVALID_FILE_ATTRIBUTES) return Win32LastError();
  // The DOS bits have the same values on Windows.
  attributes = static_cast<uint16_t>(
      found & (kAttrReadOnly | kAttrHidden | kAttrSystem | kAttrDirectory | kAttrArchive));
  return 0;
}

int DosClose(DosHandle handle) {
  HostCheckBreak();
  if (handle < 1 || handle > kMaxOpenFiles) return 6;
  Win32OpenFile& file = gFiles[handle - 1];
  if (file.Kind == Win32FileKind::Closed) return 6;
  int result = file.Kind == Win32FileKind::Records ? Win32FlushRecords(file) : 0;
  if (!CloseHandle(file.File) && result == 0) result = Win32LastError();
  file = Win32OpenFile{};
  return result;
}

int DosErase(const std::string& path) {
  HostCheckBreak();
  const std::wstring wide = Win32Wide(path);
  if (wide.empty()) return 2;
  if (IsReadOnly(wide)) return 5;
  return DeleteFileW(wide.c_str()) ? 0 : Win32LastError();
}

int DosRename(const std::string& from, const std::string& to) {
  HostCheckBreak();
  const std::wstring wideFrom = Win32Wide(from);
  const std::wstring wideTo = Win32Wide(to);
  if (wideFrom.empty() || wideTo.empty()) return 2;
  if (IsReadOnly(wideTo)) return 5;
  return MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING)
             ? 0
             : Win32LastError();
}

// areahandle.cpp: the area a run works on, on Windows. Its directory is
// opened once when the area begins, as the sysop wrote its path, and every
// file of the area is opened relative to that handle (NtCreateFile with the
// handle as the root directory) until the area ends, so a swap of the area
// or of a parent directory for a junction or a symbolic link after that
// changes nothing. The handle lets no one else delete the directory: while
// it is held, Windows renames and removes it for no one.
#include <string>

#include "platform/win32/win32host.h"

#include <winternl.h>  // after windows.h, which it builds on

namespace {

// The area that is being worked: its path with a closing separator, the
// handle of its directory and who that directory is, or the error of the
// open that failed.
struct OpenArea {
  bool Begun = false;
  std::string Path;
  HANDLE Dir = nullptr;
  DWORD Volume = 0;
  uint64_t Index = 0;
  int Error = 0;
};

OpenArea gArea;

constexpr DWORD kAreaAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

std::string WithSeparator(const std::string& dir) {
  return !dir.empty() && (IsSeparator(dir.back()) || dir.back() == ':') ? dir : dir + "\\";
}

uint64_t FileIndex(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

// The CreateFileW form of an open, as NtCreateFile takes it.
ULONG NtDisposition(DWORD disposition) {
  switch (disposition) {
    case CREATE_NEW:
      return FILE_CREATE;
    case OPEN_ALWAYS:
      return FILE_OPEN_IF;
    case CREATE_ALWAYS:
      return FILE_OVERWRITE_IF;
    case TRUNCATE_EXISTING:
      return FILE_OVERWRITE;
    default:
      return FILE_OPEN;
  }
}

ULONG NtOptions(DWORD flags) {
  ULONG options = FILE_SYNCHRONOUS_IO_NONALERT;
  options |= (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0 ? FILE_OPEN_FOR_BACKUP_INTENT
                                                       : FILE_NON_DIRECTORY_FILE;
  if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) options |= FILE_OPEN_REPARSE_POINT;
  return options;
}

// The name, relative to the directory of the handle ("" for that directory,
// or for the file of the handle itself), opened as CreateFileW would open a
// path.
HANDLE OpenRelative(HANDLE root, const std::wstring& name, DWORD access, DWORD share,
                    DWORD disposition, DWORD flags, DWORD& error) {
  UNICODE_STRING text;
  text.Buffer = const_cast<PWSTR>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, nullptr);
  IO_STATUS_BLOCK status{};
  HANDLE file = INVALID_HANDLE_VALUE;
  const NTSTATUS opened = NtCreateFile(&file, access | SYNCHRONIZE | FILE_READ_ATTRIBUTES,
                                       &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
                                       NtDisposition(disposition), NtOptions(flags), nullptr, 0);
  if (!NT_SUCCESS(opened)) {
    error = RtlNtStatusToDosError(opened);
    return INVALID_HANDLE_VALUE;
  }
  // As CreateFileW tells that OPEN_ALWAYS found the file there.
  error =
      disposition == OPEN_ALWAYS && status.Information == FILE_OPENED ? ERROR_ALREADY_EXISTS : 0;
  return file;
}

void EndArea() {
  if (gArea.Dir != nullptr) CloseHandle(gArea.Dir);
  gArea = OpenArea{};
}

}  // namespace

int Win32BeginArea(const std::string& dir) {
  EndArea();
  gArea.Begun = true;
  gArea.Path = WithSeparator(dir);
  const std::wstring wide = Win32Wide(dir);
  // Shared for reading and writing, not for deleting. Where another process
  // holds the directory so that this cannot be, it is opened all the same:
  // every file is still found through the handle.
  HANDLE handle = CreateFileW(wide.c_str(), kAreaAccess, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION) {
    handle = CreateFileW(wide.c_str(), kAreaAccess, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    gArea.Error = Win32LastError();
    return gArea.Error;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    gArea.Error = Win32LastError();
    CloseHandle(handle);
    return gArea.Error;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    gArea.Error = 3;
    CloseHandle(handle);
    return gArea.Error;
  }
  gArea.Dir = handle;
  gArea.Volume = info.dwVolumeSerialNumber;
  gArea.Index = FileIndex(info);
  return 0;
}

void Win32EndArea() {
  EndArea();
}

bool Win32AreaIdentity(DWORD& volume, uint64_t& index) {
  if (gArea.Dir == nullptr) return false;
  volume = gArea.Volume;
  index = gArea.Index;
  return true;
}

int Win32FindPlace(const std::string& path, Win32Place& place) {
  place = Win32Place{};
  place.Name = Win32Wide(path);
  if (!gArea.Begun || path.size() <= gArea.Path.size() ||
      path.compare(0, gArea.Path.size(), gArea.Path) != 0 ||
      path.find_first_of("\\/:", gArea.Path.size()) != std::string::npos) {
    return 0;
  }
  if (gArea.Dir == nullptr) return gArea.Error;
  place.Root = gArea.Dir;
  place.Name = Win32Wide(path.substr(gArea.Path.size()));
  return 0;
}

int Win32AreaDirectory(const std::string& dir, HANDLE& area) {
  area = nullptr;
  if (!gArea.Begun || WithSeparator(dir) != gArea.Path) return 0;
  if (gArea.Dir == nullptr) return gArea.Error;
  area = gArea.Dir;
  return 0;
}

HANDLE Win32CreateFile(const Win32Place& place, DWORD access, DWORD share, DWORD disposition,
                       DWORD flags, DWORD& error) {
  if (place.Root != nullptr) {
    return OpenRelative(place.Root, place.Name, access, share, disposition, flags, error);
  }
  HANDLE file =
      CreateFileW(place.Name.c_str(), access, share, nullptr, disposition, flags, nullptr);
  error = GetLastError();
  return file;
}

HANDLE Win32ReopenFile(HANDLE file, DWORD access, DWORD share, DWORD& error) {
  return OpenRelative(file, std::wstring(), access, share, OPEN_EXISTING, 0, error);
}

bool Win32PathNamesFile(const std::string& path, HANDLE file, bool itself) {
  BY_HANDLE_FILE_INFORMATION held;
  if (!GetFileInformationByHandle(file, &held)) return false;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (itself ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE named = CreateFileW(Win32Wide(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                             OPEN_EXISTING, flags, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool same = GetFileInformationByHandle(named, &info) &&
                    info.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
                    FileIndex(info) == FileIndex(held);
  CloseHandle(named);
  return same;
}

bool Win32AreaStillNamed() {
  if (gArea.Dir == nullptr) return true;
  std::string dir = gArea.Path;
  // The directory itself, not the empty name in it; a drive's root keeps
  // its separator.
  if (dir.size() > 1 && IsSeparator(dir.back()) && dir[dir.size() - 2] != ':') dir.pop_back();
  // As the area began: through a link or junction that the sysop's path
  // itself ends in.
  return Win32PathNamesFile(dir, gArea.Dir, false);
}

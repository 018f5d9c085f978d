// dirsearch.cpp: the directory search of the host. Reads the directory
// entry by entry, through a handle of its own (the area's directory is
// opened through the area's handle), and reports the plain files: no
// directories (junctions among them), devices, hidden or system files, and
// no names that begin with a dot. The long name is reported, never its 8.3
// alias. A symbolic link is reported only when it leads to a file on a disk
// and has that file's owner or belongs to the user running the program.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/win32host.h"

#include <aclapi.h>  // after windows.h, which it builds on

namespace {

constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

// Entries come a buffer full at a time; Next is the offset of the next one
// in it, or kNone when the buffer is used up.
constexpr size_t kEntryBuffer = 64 * 1024;
constexpr size_t kNone = SIZE_MAX;

struct OpenSearch {
  HANDLE Dir = INVALID_HANDLE_VALUE;
  HANDLE Area = nullptr;  // the area's handle, when this is the area
  std::wstring Path;      // else the directory with its closing separator
  std::vector<uint64_t> Entries = std::vector<uint64_t>(kEntryBuffer / sizeof(uint64_t));
  size_t Next = kNone;
  bool Restart = true;
};

OpenSearch* Open(HostSearch search) {
  return reinterpret_cast<OpenSearch*>(search);
}

// The owner of the file a handle stands for, copied; empty when it cannot
// be read.
std::vector<uint8_t> OwnerOf(HANDLE file) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::vector<uint8_t> sid;
  if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) == ERROR_SUCCESS &&
      owner != nullptr && IsValidSid(owner)) {
    const auto* bytes = static_cast<const uint8_t*>(owner);
    sid.assign(bytes, bytes + GetLengthSid(owner));
  }
  if (descriptor != nullptr) LocalFree(descriptor);
  return sid;
}

// The user the program runs as, and the owner it gives new files.
std::vector<std::vector<uint8_t>> OwnSids() {
  std::vector<std::vector<uint8_t>> sids;
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return sids;
  for (TOKEN_INFORMATION_CLASS what : {TokenUser, TokenOwner}) {
    DWORD size = 0;
    GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<uint8_t> buffer(size);
    if (size == 0 || !GetTokenInformation(token, what, buffer.data(), size, &size)) continue;
    PSID sid = what == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                 : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    const auto* bytes = static_cast<const uint8_t*>(sid);
    sids.emplace_back(bytes, bytes + GetLengthSid(sid));
  }
  CloseHandle(token);
  return sids;
}

HANDLE OpenForOwner(const Win32Place& place, DWORD flags) {
  DWORD error = 0;
  return Win32CreateFile(place, READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, OPEN_EXISTING,
                         flags | FILE_FLAG_BACKUP_SEMANTICS, error);
}

// The link rule for a symbolic link: it leads to a file on a disk, and the
// link has that file's owner or belongs to the user running the program.
bool LinkMayBeFollowed(const Win32Place& place) {
  HANDLE link = OpenForOwner(place, FILE_FLAG_OPEN_REPARSE_POINT);
  if (link == INVALID_HANDLE_VALUE) return false;
  const std::vector<uint8_t> linkOwner = OwnerOf(link);
  CloseHandle(link);
  HANDLE target = OpenForOwner(place, 0);
  if (target == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool file = GetFileType(target) == FILE_TYPE_DISK &&
                    GetFileInformationByHandle(target, &info) &&
                    (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  const std::vector<uint8_t> targetOwner = OwnerOf(target);
  CloseHandle(target);
  if (!file || linkOwner.empty()) return false;
  if (linkOwner == targetOwner) return true;
  static const std::vector<std::vector<uint8_t>> own = OwnSids();
  for (const std::vector<uint8_t>& sid : own) {
    if (sid == linkOwner) return true;
  }
  return false;
}

// The file system gives a reparse point's tag where the size of the
// extended attributes would be.
bool IsSymbolicLink(const FILE_ID_BOTH_DIR_INFO& entry) {
  return (entry.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         entry.EaSize == IO_REPARSE_TAG_SYMLINK;
}

// The name as UTF-8, or false for an entry that is not reported. A name
// that UTF-8 cannot hold (half a character) is reported with a "?" in its
// place, which no Windows name holds, so that it is left out and said so.
bool Wanted(const OpenSearch& search, const FILE_ID_BOTH_DIR_INFO& entry, std::string& name) {
  if ((entry.FileAttributes & kNotPlain) != 0) return false;
  const std::wstring found(entry.FileName, entry.FileNameLength / sizeof(wchar_t));
  if (found.empty() || found[0] == L'.') return false;
  if (IsSymbolicLink(entry)) {
    const Win32Place place = search.Area != nullptr ? Win32Place{search.Area, found}
                                                    : Win32Place{nullptr, search.Path + found};
    if (!LinkMayBeFollowed(place)) return false;
  }
  Win32Narrow(found, name);
  return true;
}

// The next buffer full of entries; false at the end, also when the
// directory went away.
bool ReadEntries(OpenSearch& search) {
  const FILE_INFO_BY_HANDLE_CLASS what =
      search.Restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo;
  search.Restart = false;
  search.Next = kNone;
  if (!GetFileInformationByHandleEx(search.Dir, what, search.Entries.data(),
                                    static_cast<DWORD>(search.Entries.size() * sizeof(uint64_t)))) {
    return false;
  }
  search.Next = 0;
  return true;
}

// The names Windows keeps for devices in every directory. With any
// extension, blanks before it, in any letter case.
const wchar_t* const kDeviceNames[] = {
    L"CON",  L"PRN",  L"AUX",       L"NUL",       L"CONIN$",    L"CONOUT$",   L"CLOCK$",
    L"COM0", L"COM1", L"COM2",      L"COM3",      L"COM4",      L"COM5",      L"COM6",
    L"COM7", L"COM8", L"COM9",      L"COM\u00B9", L"COM\u00B2", L"COM\u00B3", L"LPT0",
    L"LPT1", L"LPT2", L"LPT3",      L"LPT4",      L"LPT5",      L"LPT6",      L"LPT7",
    L"LPT8", L"LPT9", L"LPT\u00B9", L"LPT\u00B2", L"LPT\u00B3",
};

bool IsDeviceName(const std::string& name) {
  std::wstring base = Win32Wide(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  base = Win32Upcase(base);
  for (const wchar_t* device : kDeviceNames) {
    if (base == device) return true;
  }
  return false;
}

}  // namespace

// Every name of the directory. The area's directory is opened anew through
// the area's handle.
int HostOpenSearch(const std::string& dir, HostSearch& search) {
  HANDLE area = nullptr;
  if (Win32AreaDirectory(dir, area) != 0) return 3;
  OpenSearch* open = new OpenSearch;
  open->Area = area;
  open->Path = Win32Wide(dir);
  DWORD error = 0;
  const Win32Place place = area != nullptr ? Win32Place{area, std::wstring()}
                                           : Win32Place{nullptr, dir.empty() ? L"." : open->Path};
  open->Dir = Win32CreateFile(place, FILE_LIST_DIRECTORY, kShareAll, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, error);
  if (open->Dir == INVALID_HANDLE_VALUE) {
    delete open;
    return 3;
  }
  if (!ReadEntries(*open)) {
    const DWORD failed = GetLastError();
    CloseHandle(open->Dir);
    delete open;
    // A directory without a single name (a drive's empty root) has nothing to
    // find; anything else means the directory cannot be searched.
    return failed == ERROR_FILE_NOT_FOUND || failed == ERROR_NO_MORE_FILES ? 18 : 3;
  }
  search = reinterpret_cast<HostSearch>(open);
  return 0;
}

bool HostNextFound(HostSearch search, std::string& name) {
  OpenSearch* open = Open(search);
  for (;;) {
    if (open->Next == kNone && !ReadEntries(*open)) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(open->Entries.data());
    const auto& entry = *reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes + open->Next);
    open->Next = entry.NextEntryOffset == 0 ? kNone : open->Next + entry.NextEntryOffset;
    if (Wanted(*open, entry, name)) return true;
    CheckBreak();
  }
}

void HostCloseSearch(HostSearch search) {
  OpenSearch* open = Open(search);
  CloseHandle(open->Dir);
  delete open;
}

// A Windows name holds no separator, no drive colon and no wildcard; one
// that does comes from another file system and, joined to its directory,
// would name another file (or a stream of one, or several), and one that
// held half a character has "?" in its place.
bool HostNameLeftOut(const std::string& name) {
  return name.find_first_of("\\/:?*") != std::string::npos || IsDeviceName(name);
}

// dirsearch.cpp: the directory search of the host. Reads the directory
// entry by entry and reports the plain files: no directories, devices,
// hidden or system files, and no names that begin with a dot. The long name
// is reported, never its 8.3 alias. A symbolic link is reported only when it
// leads to a file on a disk and has that file's owner or belongs to the user
// running the program.
#include <string>
#include <vector>

#include "platform/win32/win32host.h"

#include <aclapi.h>  // after windows.h, which it builds on

namespace {

constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

// FindFirstFileW hands over the first entry with the search; it waits in
// Entry until it is looked at.
struct OpenSearch {
  HANDLE Find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW Entry{};
  bool EntryWaiting = false;
  std::wstring Dir;  // with its closing separator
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

HANDLE OpenForOwner(const std::wstring& path, DWORD flags) {
  return CreateFileW(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     flags | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The link rule for a symbolic link: it leads to a file on a disk, and the
// link has that file's owner or belongs to the user running the program.
bool LinkMayBeFollowed(const std::wstring& path) {
  HANDLE link = OpenForOwner(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (link == INVALID_HANDLE_VALUE) return false;
  const std::vector<uint8_t> linkOwner = OwnerOf(link);
  CloseHandle(link);
  HANDLE target = OpenForOwner(path, 0);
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

bool IsSymbolicLink(const WIN32_FIND_DATAW& entry) {
  return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
         entry.dwReserved0 == IO_REPARSE_TAG_SYMLINK;
}

// The name as UTF-8, or false for an entry that is not reported. A name
// that UTF-8 cannot hold (half a character) is reported with a "?" in its
// place, which no Windows name holds, so that it is left out and said so.
bool Wanted(const std::wstring& dir, const WIN32_FIND_DATAW& entry, std::string& name) {
  if ((entry.dwFileAttributes & kNotPlain) != 0) return false;
  if (entry.cFileName[0] == L'.') return false;
  if (IsSymbolicLink(entry) && !LinkMayBeFollowed(dir + entry.cFileName)) return false;
  Win32Narrow(entry.cFileName, name);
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

// Pattern: the directory and "*.*", which matches every name on Windows.
int HostOpenSearch(const std::string& pattern, HostSearch& search) {
  OpenSearch* open = new OpenSearch;
  open->Find = FindFirstFileW(Win32Wide(pattern).c_str(), &open->Entry);
  if (open->Find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    delete open;
    // A directory without a single name (a drive's empty root) has nothing to
    // find; anything else means the directory cannot be searched.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 18 : 3;
  }
  open->EntryWaiting = true;
  const std::wstring wide = Win32Wide(pattern);
  const size_t separator = wide.find_last_of(L"\\/:");
  open->Dir = separator == std::wstring::npos ? std::wstring() : wide.substr(0, separator + 1);
  search = reinterpret_cast<HostSearch>(open);
  return 0;
}

// FindNextFileW fails at the end, and when the directory went away.
bool HostNextFound(HostSearch search, std::string& name) {
  OpenSearch* open = Open(search);
  for (;;) {
    if (!open->EntryWaiting) {
      if (!FindNextFileW(open->Find, &open->Entry)) return false;
    }
    open->EntryWaiting = false;
    if (Wanted(open->Dir, open->Entry, name)) return true;
    CheckBreak();
  }
}

void HostCloseSearch(HostSearch search) {
  OpenSearch* open = Open(search);
  FindClose(open->Find);
  delete open;
}

// A Windows name holds no separator, no drive colon and no wildcard; one
// that does comes from another file system and, joined to its directory,
// would name another file (or a stream of one, or several), and one that
// held half a character has "?" in its place.
bool HostNameLeftOut(const std::string& name) {
  return name.find_first_of("\\/:?*") != std::string::npos || IsDeviceName(name);
}

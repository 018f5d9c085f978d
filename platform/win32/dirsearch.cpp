// dirsearch.cpp: the directory search. Reads the directory entry by entry,
// so memory does not grow with its size, and reports the plain files: no
// directories, devices, hidden or system files, and no names that begin with
// a dot. The long name is reported, never its 8.3 alias.
#include <string>

#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

namespace {

constexpr int kMaxSearches = 8;
constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

HANDLE gSearches[kMaxSearches] = {};

// The name in code page 437, or false for an entry that is not reported. A
// name with characters outside the code page could not be written into a
// command or opened again, so it is left alone too.
bool Wanted(const WIN32_FIND_DATAW& entry, std::string& name) {
  if ((entry.dwFileAttributes & kNotPlain) != 0) return false;
  if (entry.cFileName[0] == L'.') return false;
  return Win32Narrow(entry.cFileName, name);
}

HANDLE* SlotOf(const DosSearch& search) {
  if (search.Handle < 0 || search.Handle >= kMaxSearches) return nullptr;
  HANDLE* slot = &gSearches[search.Handle];
  return *slot != nullptr ? slot : nullptr;
}

// Reports the entry when it is wanted, or goes on to the next that is.
int Report(DosSearch& search, WIN32_FIND_DATAW& entry) {
  HANDLE find = gSearches[search.Handle];
  for (;;) {
    std::string name;
    if (Wanted(entry, name)) {
      search.Name = name;
      return 0;
    }
    HostCheckBreak();
    if (!FindNextFileW(find, &entry)) break;  // the end, or the directory went away
  }
  DosFindClose(search);
  return 18;
}

}  // namespace

// Pattern: the directory and "*.*", which matches every name on Windows.
int DosFindFirst(const std::string& pattern, uint16_t, DosSearch& search) {
  HostCheckBreak();
  DosFindClose(search);
  int slot = 0;
  while (slot < kMaxSearches && gSearches[slot] != nullptr) ++slot;
  if (slot == kMaxSearches) return 4;
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW(Win32Wide(pattern).c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A directory without a single name (a drive's empty root) has nothing to
    // find; anything else means the directory cannot be searched.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 18 : 3;
  }
  gSearches[slot] = find;
  search.Handle = slot;
  return Report(search, entry);
}

int DosFindNext(DosSearch& search) {
  HostCheckBreak();
  HANDLE* slot = SlotOf(search);
  if (slot == nullptr) return 18;
  WIN32_FIND_DATAW entry;
  if (!FindNextFileW(*slot, &entry)) {
    DosFindClose(search);
    return 18;
  }
  return Report(search, entry);
}

void DosFindClose(DosSearch& search) {
  if (HANDLE* slot = SlotOf(search)) {
    FindClose(*slot);
    *slot = nullptr;
  }
  search.Handle = -1;
}

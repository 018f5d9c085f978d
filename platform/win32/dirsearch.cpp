// dirsearch.cpp: the directory search of the host. Reads the directory
// entry by entry and reports the plain files: no directories, devices,
// hidden or system files, and no names that begin with a dot. The long name
// is reported, never its 8.3 alias.
#include <cstring>
#include <string>

#include "platform/win32/win32host.h"

namespace {

constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN |
                            FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

// FindFirstFileW hands over the first entry with the search; it waits in
// Entry until it is looked at.
struct OpenSearch {
  HANDLE Find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW Entry{};
  bool EntryWaiting = false;
};

OpenSearch* Open(HostSearch search) {
  return reinterpret_cast<OpenSearch*>(search);
}

// The name in code page 437, or false for an entry that is not reported. A
// name with characters outside the code page could not be written into a
// command or opened again, so it is left alone too.
bool Wanted(const WIN32_FIND_DATAW& entry, std::string& name) {
  if ((entry.dwFileAttributes & kNotPlain) != 0) return false;
  if (entry.cFileName[0] == L'.') return false;
  return Win32Narrow(entry.cFileName, name);
}

bool SameLetters(const std::string& text, const char* upper) {
  if (text.size() != std::strlen(upper)) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
    if (c != upper[i]) return false;
  }
  return true;
}

// CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 name devices in every
// directory, in any letter case, whatever extension follows them, and with
// blanks before the extension.
bool IsDeviceName(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
    if (SameLetters(base, device)) return true;
  }
  if (base.size() != 4 || base[3] < '1' || base[3] > '9') return false;
  return SameLetters(base.substr(0, 3), "COM") || SameLetters(base.substr(0, 3), "LPT");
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
    if (Wanted(open->Entry, name)) return true;
    CheckBreak();
  }
}

void HostCloseSearch(HostSearch search) {
  OpenSearch* open = Open(search);
  FindClose(open->Find);
  delete open;
}

// A Windows name holds no separator and no drive colon; one that does comes
// from another file system and, joined to its directory, would name another
// file (or a stream of one).
bool HostNameLeftOut(const std::string& name) {
  return name.find_first_of("\\/:") != std::string::npos || IsDeviceName(name);
}

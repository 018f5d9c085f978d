// arealock.cpp: the lock of a download area on Windows: a named mutex on the
// area's full path upper-cased as the file system compares names, which
// every run in every session sees. A
// mutex whose owner died without letting go is taken over.
#include <string>

#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

namespace {

// "Global\Pennonix area C:/FILES/GAMES": a backslash would start another
// name space.
std::wstring MutexName(const std::string& dir) {
  const std::wstring wide = Win32Wide(dir);
  std::wstring full(32768, L'\0');
  const DWORD length =
      GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  full.resize(length > 0 && length < full.size() ? length : 0);
  if (full.empty()) full = wide;
  while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
  full = Win32Upcase(full);
  for (wchar_t& c : full) {
    if (c == L'\\') c = L'/';
  }
  return L"Global\\Pennonix area " + full;
}

}  // namespace

int HostLockDirectory(const std::string& dir, HostLock& lock) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(dir).c_str());
  if (mutex == nullptr) {
    // Made by a run of another user that this one may not use: held.
    return GetLastError() == ERROR_ACCESS_DENIED ? kDosAreaLocked : Win32LastError();
  }
  const DWORD taken = WaitForSingleObject(mutex, 0);
  if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return taken == WAIT_TIMEOUT ? kDosAreaLocked : Win32LastError();
  }
  lock = reinterpret_cast<HostLock>(mutex);
  return 0;
}

void HostUnlockDirectory(HostLock lock) {
  HANDLE mutex = reinterpret_cast<HANDLE>(lock);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

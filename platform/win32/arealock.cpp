// arealock.cpp: the lock of a download area on Windows: a named mutex named
// by the directory's identity, the serial number of its volume and its file
// ID, which every run in every session sees, whatever path (a junction, a
// symbolic link, a subst or mapped drive, a UNC path) it reached the
// directory by. The identity is that of the directory the area's handle
// holds (areahandle.cpp). A mutex whose owner died without letting go is
// taken over.
#include <cstdio>
#include <string>

#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

namespace {

// "Global\Pennonix area 1234ABCD-0001000000001234": the volume, then the
// file ID of the area's open directory.
std::wstring MutexName(DWORD volume, uint64_t index) {
  wchar_t identity[64];
  std::swprintf(identity, 64, L"%08lX-%08lX%08lX", static_cast<unsigned long>(volume),
                static_cast<unsigned long>(index >> 32),
                static_cast<unsigned long>(index & 0xFFFFFFFF));
  return std::wstring(L"Global\\Pennonix area ") + identity;
}

}  // namespace

// The area begins here: its directory is opened, and stays open until the
// area ends, also when it cannot be locked.
int HostLockDirectory(const std::string& dir, HostLock& lock) {
  if (int code = Win32BeginArea(dir)) return code;
  DWORD volume = 0;
  uint64_t index = 0;
  Win32AreaIdentity(volume, index);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, MutexName(volume, index).c_str());
  if (mutex == nullptr) {
    // Made by a run of another user that this one may not use: held.
    if (GetLastError() != ERROR_ACCESS_DENIED) return Win32LastError();
    Win32EndArea();
    return kDosAreaLocked;
  }
  const DWORD taken = WaitForSingleObject(mutex, 0);
  if (taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED) {
    const int code = taken == WAIT_TIMEOUT ? kDosAreaLocked : Win32LastError();
    CloseHandle(mutex);
    if (code == kDosAreaLocked) Win32EndArea();
    return code;
  }
  lock = reinterpret_cast<HostLock>(mutex);
  return 0;
}

void HostUnlockDirectory(HostLock lock) {
  HANDLE mutex = reinterpret_cast<HANDLE>(lock);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  Win32EndArea();
}

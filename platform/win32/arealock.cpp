// arealock.cpp: the lock of a download area on Windows: a named mutex named
// by the directory's identity, the serial number of its volume and its file
// ID, which every run in every session sees, whatever path (a junction, a
// symbolic link, a subst or mapped drive, a UNC path) it reached the
// directory by. A mutex whose owner died without letting go is taken over.
#include <cstdio>
#include <string>

#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

namespace {

// "Global\Pennonix area 1234ABCD-0001000000001234": the volume, then the
// file ID. 0 or the error code when the directory cannot be opened.
int MutexName(const std::string& dir, std::wstring& name) {
  HANDLE directory = CreateFileW(Win32Wide(dir).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return Win32LastError();
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(directory, &info) != 0;
  const int error = known ? 0 : Win32LastError();
  CloseHandle(directory);
  if (!known) return error;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return 3;
  wchar_t identity[64];
  std::swprintf(identity, 64, L"%08lX-%08lX%08lX",
                static_cast<unsigned long>(info.dwVolumeSerialNumber),
                static_cast<unsigned long>(info.nFileIndexHigh),
                static_cast<unsigned long>(info.nFileIndexLow));
  name = std::wstring(L"Global\\Pennonix area ") + identity;
  return 0;
}

}  // namespace

int HostLockDirectory(const std::string& dir, HostLock& lock) {
  std::wstring name;
  if (int code = MutexName(dir, name)) return code;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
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

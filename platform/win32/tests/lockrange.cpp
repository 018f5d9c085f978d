// lockrange.cpp: a helper program of the Windows tests that holds a
// byte-range lock on a file, as another program on the board may (a mailer
// or an indexer that locks the record it works on):
//   pennonix_lockrange FILE READY RELEASE
// opens FILE, locks its first 13 bytes for itself alone, makes the file
// READY, and holds the lock until the file RELEASE appears (at most two
// minutes). Exit status 0 after a lock held and let go, 1 when FILE could not
// be opened or locked.
#include <windows.h>

#include <string>

namespace {

constexpr DWORD kPollMs = 20;
constexpr DWORD kLongestHoldMs = 120000;

bool Exists(const wchar_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  OVERLAPPED from{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 13, 0, &from)) {
    return 1;
  }
  HANDLE ready = CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
  for (DWORD held = 0; !Exists(argv[3]) && held < kLongestHoldMs; held += kPollMs) Sleep(kPollMs);
  UnlockFileEx(file, 0, 13, 0, &from);
  CloseHandle(file);
  return 0;
}

// win32host.h: what the Windows files of the platform share among
// themselves: the break event and the texts at the edge. Only files in
// platform/win32 include it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/host.h"
#include "platform/win32/errorcodes.h"

// Files are opened for everyone else to read, write and delete meanwhile, as
// other programs on the board do.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

inline HANDLE Win32Handle(HostFd fd) {
  return reinterpret_cast<HANDLE>(fd);
}

// How CreateFileW is to find or make the file of an open mode.
inline DWORD Win32Disposition(HostOpenMode mode) {
  if (mode == HostOpenMode::CreateNew) return CREATE_NEW;
  return HostModeMakes(mode) ? OPEN_ALWAYS : OPEN_EXISTING;
}

// ---- Break requests (process.cpp) ------------------------------------------

// Signalled by the console's control handler (Ctrl-C, Ctrl-Break, the console
// closing); waits of the program wait on it too.
HANDLE Win32BreakEvent();

// Set at every break and reset by the wait that sees it: the wait for a
// command learns of each break once.
HANDLE Win32BreakArrived();

// ---- Error numbers (errors.cpp) --------------------------------------------

inline int Win32LastError() {
  return Win32ErrorCode(GetLastError());
}

// ---- Texts at the edge (codepage.cpp) -------------------------------------
// Paths and names are UTF-8 inside, Windows names UTF-16; keys and the
// screen's cells are code page 437.

// A path or name as UTF-16; a byte that is no part of a UTF-8 character is
// read as its code page 437 character.
std::wstring Win32Wide(const std::string& text);
// UTF-16 as UTF-8. False when it holds half a character (an unpaired
// surrogate), which no UTF-8 can hold: that half became "?".
bool Win32Narrow(const std::wstring& text, std::string& narrow);
// A path for the program: as UTF-8, or its short form when only that can be.
std::string Win32DosPath(const std::wstring& path);
// Code page 437 bytes as UTF-16, and back; false when a character has no
// code page 437 byte (it became "?").
std::wstring Win32FromCodePage(const std::string& text);
bool Win32ToCodePage(const std::wstring& text, std::string& narrow);

// ---- Letter case (hostpaths.cpp) -------------------------------------------

// Every letter upper-cased as the file system compares names (the invariant
// table).
std::wstring Win32Upcase(const std::wstring& text);

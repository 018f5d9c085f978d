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
#include <vector>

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

// ---- The area being worked (areahandle.cpp) --------------------------------

// Where a path is opened: a name relative to the directory handle of the
// area that is being worked (the area's path and one name), or any other
// path as it stands (no root).
struct Win32Place {
  HANDLE Root = nullptr;
  std::wstring Name;
};

// Opens the directory of the area that begins, once, as its path is
// written, and ends the area before it. 0, or the error code; nothing of an
// area that could not be opened is found by its path instead.
int Win32BeginArea(const std::string& dir);
void Win32EndArea();
// The volume serial number and file ID of the area's open directory; false
// when no area is open.
bool Win32AreaIdentity(DWORD& volume, uint64_t& index);
// Where the path is to be opened: 0, or the error of the open of the area's
// directory when the path is in an area that could not be opened.
int Win32FindPlace(const std::string& path, Win32Place& place);
// The handle of the area's directory when the path (with or without its
// closing separator) is the area that is being worked, else nullptr; the
// error of its open when that area could not be opened.
int Win32AreaDirectory(const std::string& dir, HANDLE& area);
// CreateFileW at the place: relative to the area's directory, or the path.
// INVALID_HANDLE_VALUE and the Windows error, or the handle and what
// GetLastError gives after CreateFileW (ERROR_ALREADY_EXISTS when OPEN_ALWAYS
// found the file).
HANDLE Win32CreateFile(const Win32Place& place, DWORD access, DWORD share, DWORD disposition,
                       DWORD flags, DWORD& error);
// The file of the handle opened once more, with other access: the same
// file whatever its path names by now.
HANDLE Win32ReopenFile(HANDLE file, DWORD access, DWORD share, DWORD& error);
// Whether the path names the file (or directory) of the handle now: when
// `itself`, not through a link or junction at its end.
bool Win32PathNamesFile(const std::string& path, HANDLE file, bool itself);
// Whether the area's path still names its open directory (true when no area
// is open). Asked before a step that the host takes by the path after all.
bool Win32AreaStillNamed();

// ---- Commands (commands.cpp) -----------------------------------------------

// cmd.exe's quoting rule; under wine, whose interpreter starts in the system
// directory, a relative path of a value is first made whole against the
// program's current directory.
int Win32JoinCommand(const std::vector<DosCommandPiece>& pieces, std::string& command);

// openfiles.h: the table of open files behind the handles of text files and
// record files. A handle is the slot number plus one, so 0 is never a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

enum class Win32FileKind { Closed, TextIn, TextOut, Records };

struct Win32OpenFile {
  Win32FileKind Kind = Win32FileKind::Closed;
  HANDLE File = INVALID_HANDLE_VALUE;
  // Text read: the unread bytes are Buffer[Pos, Len). CtrlZ: a 1Ah byte was
  // met, nothing after it counts.
  std::vector<uint8_t> Buffer;
  size_t Pos = 0;
  size_t Len = 0;
  bool CtrlZ = false;
  // Records: Buffer holds the file's bytes from ReadStart on (Len of them);
  // WriteBuffer holds WriteLen bytes not yet written at WriteStart.
  int RecordSize = 0;
  int64_t Position = 0;
  int64_t ReadStart = 0;
  std::vector<uint8_t> WriteBuffer;
  int64_t WriteStart = 0;
  size_t WriteLen = 0;
};

// How a file is opened.
enum class Win32Open {
  Read,         // an existing file, for reading
  ReadWrite,    // an existing file, for reading and writing
  CreateEmpty,  // a new or emptied file, for reading and writing
};

// Opens the path (code page 437) and takes a free slot for it. Returns 0 or
// the error code: 5 for a directory or a read-only file opened for writing,
// 4 when every slot is in use.
int Win32OpenPath(const std::string& path, Win32Open how, Win32FileKind kind, DosHandle& handle);
// The open file of the handle, or nullptr.
Win32OpenFile* Win32FindFile(DosHandle handle, Win32FileKind kind);
// Reads and writes at an offset, like pread and pwrite. Return 0 or the
// error code; a read at the end gives 0 bytes.
int Win32ReadAt(HANDLE file, uint8_t* data, size_t length, int64_t offset, size_t& got);
int Win32WriteAt(HANDLE file, const uint8_t* data, size_t length, int64_t offset);
// Writes everything at the current position; 101 when nothing more fits.
int Win32WriteAll(HANDLE file, const uint8_t* data, size_t length);
// Records: writes the pending bytes (records.cpp).
int Win32FlushRecords(Win32OpenFile& file);

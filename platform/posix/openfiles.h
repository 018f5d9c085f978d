// openfiles.h: the table of open files behind the handles of text files and
// record files. A handle is the slot number plus one, so 0 is never a file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dosservices.h"

enum class PosixFileKind { Closed, TextIn, TextOut, Records };

struct PosixOpenFile {
  PosixFileKind Kind = PosixFileKind::Closed;
  int Fd = -1;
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

// Takes a free slot for the descriptor; 4 (and the descriptor closed) when
// every slot is in use.
int PosixAddFile(int fd, PosixFileKind kind, DosHandle& handle);
// The open file of the handle, or nullptr.
PosixOpenFile* PosixFindFile(DosHandle handle, PosixFileKind kind);
// Opens with O_CLOEXEC; refuses directories with 5, and with 5 the opening
// for writing of a file that has no write permission at all. Returns the descriptor or
// sets the error code.
int PosixOpenPath(const std::string& path, int flags, int& error);
// Writes everything; returns 0 or the error code (101 when nothing more fits).
int PosixWriteAll(int fd, const uint8_t* data, size_t length);
// Records: writes the pending bytes (records.cpp).
int PosixFlushRecords(PosixOpenFile& file);

// textfiles.cpp: text files read line by line through a buffer, and text
// files written line by line straight to the disk.
#include <string>

#include "platform/dosservices.h"
#include "platform/openfiles.h"
#include "platform/win32/win32host.h"

namespace {

constexpr size_t kTextBufferSize = 16384;
constexpr size_t kMaxLine = 255;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr size_t kAppendTail = 128;

// Refills the buffer when it is used up. Returns 0 or the error code; at the
// end of the data the buffer stays empty.
int Fill(FileSlot& file) {
  if (file.Pos < file.Len) return 0;
  file.Pos = file.Len = 0;
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file.Fd), file.Buffer.data(),
                static_cast<DWORD>(file.Buffer.size()), &got, nullptr)) {
    const DWORD error = GetLastError();
    // A pipe whose writer has gone has simply ended.
    return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF ? 0 : Win32ErrorCode(error);
  }
  file.Len = got;
  return 0;
}

// True (and the file at its end) when no byte is left to read or the next one
// is 1Ah.
int AtEnd(FileSlot& file, bool& eof) {
  if (!file.CtrlZ) {
    if (int error = Fill(file)) return error;
    if (file.Pos < file.Len && file.Buffer[file.Pos] == kCtrlZ) file.CtrlZ = true;
  }
  eof = file.CtrlZ || file.Pos == file.Len;
  return 0;
}

int SeekTo(HANDLE file, int64_t offset, DWORD from) {
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  return SetFilePointerEx(file, distance, nullptr, from) ? 0 : Win32LastError();
}

// Cuts the file at the first 1Ah among its last bytes, so that appended lines
// follow the text and not the end mark; otherwise goes to the end.
int SeekForAppend(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return Win32LastError();
  const int64_t start =
      size.QuadPart > static_cast<int64_t>(kAppendTail) ? size.QuadPart - kAppendTail : 0;
  uint8_t tail[kAppendTail];
  size_t got = 0;
  if (int error = HostRead(reinterpret_cast<HostFd>(file), tail, sizeof tail, start, got))
    return error;
  for (size_t i = 0; i < got; ++i) {
    if (tail[i] != kCtrlZ) continue;
    if (int error = SeekTo(file, start + static_cast<int64_t>(i), FILE_BEGIN)) return error;
    return SetEndOfFile(file) ? 0 : Win32LastError();
  }
  return SeekTo(file, 0, FILE_END);
}

}  // namespace

int DosOpenText(const std::string& path, DosHandle& handle) {
  HostCheckBreak();
  if (int error = OpenFileSlot(path, HostOpenMode::Read, FileKind::TextRead, handle)) return error;
  FindFileSlot(handle, FileKind::TextRead)->Buffer.resize(kTextBufferSize);
  return 0;
}

int DosCreateText(const std::string& path, DosHandle& handle) {
  HostCheckBreak();
  return OpenFileSlot(path, HostOpenMode::Create, FileKind::TextWrite, handle);
}

int DosAppendText(const std::string& path, DosHandle& handle) {
  HostCheckBreak();
  if (int error = OpenFileSlot(path, HostOpenMode::ReadWrite, FileKind::TextWrite, handle)) {
    return error;
  }
  if (int error =
          SeekForAppend(reinterpret_cast<HANDLE>(FindFileSlot(handle, FileKind::TextWrite)->Fd))) {
    DosClose(handle);
    return error;
  }
  return 0;
}

int DosTextEof(DosHandle handle, bool& eof) {
  HostCheckBreak();
  FileSlot* file = FindFileSlot(handle, FileKind::TextRead);
  if (file == nullptr) return 6;
  return AtEnd(*file, eof);
}

int DosReadLine(DosHandle handle, std::string& line) {
  HostCheckBreak();
  line.clear();
  FileSlot* file = FindFileSlot(handle, FileKind::TextRead);
  if (file == nullptr) return 6;
  while (!file->CtrlZ) {
    if (int error = Fill(*file)) return error;
    if (file->Len == 0) break;  // the last line had no line end
    const uint8_t byte = file->Buffer[file->Pos];
    if (byte == kCtrlZ) {
      file->CtrlZ = true;
      break;
    }
    ++file->Pos;
    if (byte == '\n') break;
    if (byte == '\r') {
      if (int error = Fill(*file)) return error;
      if (file->Pos < file->Len && file->Buffer[file->Pos] == '\n') ++file->Pos;
      break;
    }
    if (line.size() < kMaxLine) line.push_back(static_cast<char>(byte));
  }
  return 0;
}

int DosWriteLine(DosHandle handle, const std::string& line) {
  HostCheckBreak();
  FileSlot* file = FindFileSlot(handle, FileKind::TextWrite);
  if (file == nullptr) return 6;
  std::string bytes = line;
  bytes += "\r\n";
  return WriteEverything(file->Fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                         kCurrentPosition);
}

// textfiles.cpp: text files read line by line through a buffer, and text
// files written line by line straight to the disk.
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/openfiles.h"

namespace {

constexpr size_t kTextBufferSize = 16384;
constexpr size_t kMaxLine = 255;
constexpr uint8_t kCtrlZ = 0x1A;
constexpr size_t kAppendTail = 128;

// Refills the buffer when it is used up. Returns 0 or the error code; at the
// end of the data the buffer stays empty. A UTF-8 byte-order mark at the
// start of the file is skipped: editors write one, and it is no text. A
// break pending ends the process here.
int Fill(FileSlot& file) {
  if (file.Pos < file.Len) return 0;
  CheckBreak();  // a long read is made of many fills
  file.Pos = file.Len = 0;
  const int error =
      HostRead(file.Fd, file.Buffer.data(), file.Buffer.size(), kCurrentPosition, file.Len);
  if (error == 0 && !file.Started) {
    file.Started = true;
    if (file.Len >= 3 && file.Buffer[0] == 0xEF && file.Buffer[1] == 0xBB &&
        file.Buffer[2] == 0xBF) {
      file.Pos = 3;
    }
  }
  return error;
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

// Cuts the file at the first 1Ah among its last bytes, so that appended lines
// follow the text and not the end mark. Every line is written at the end of
// the file as it is then, so nothing else needs to move.
int CutAtEndMark(HostFd fd, int64_t size) {
  const int64_t start = size > static_cast<int64_t>(kAppendTail) ? size - kAppendTail : 0;
  uint8_t tail[kAppendTail];
  size_t got = 0;
  if (int error = HostRead(fd, tail, sizeof tail, start, got)) return error;
  for (size_t i = 0; i < got; ++i) {
    if (tail[i] != kCtrlZ) continue;
    return HostTruncate(fd, start + static_cast<int64_t>(i));
  }
  return 0;
}

// Where the NUL bytes at the end of the file begin: what a power cut leaves
// of lines whose length reached the disk before their bytes did. Read back
// from the end a piece at a time.
int EndBeforeNuls(HostFd fd, int64_t size, int64_t& end) {
  std::vector<uint8_t> piece(kTextBufferSize);
  end = size;
  while (end > 0) {
    CheckBreak();
    const int64_t start = end > static_cast<int64_t>(piece.size()) ? end - piece.size() : 0;
    size_t got = 0;
    if (int error = HostRead(fd, piece.data(), static_cast<size_t>(end - start), start, got)) {
      return error;
    }
    if (got < static_cast<size_t>(end - start)) return 0;  // it shrank meanwhile
    for (size_t i = got; i > 0; --i) {
      if (piece[i - 1] == 0) continue;
      end = start + static_cast<int64_t>(i);
      return 0;
    }
    end = start;
  }
  return 0;
}

// Where a last line that a power cut tore ends: at its first NUL byte (the
// line's first page lost, a later one with its end kept), else at the end
// of the file. The program writes no NUL into a line. Only the last piece of
// the file is read: a line is far shorter.
int EndOfTornLine(HostFd fd, int64_t size, int64_t& end) {
  std::vector<uint8_t> piece(kTextBufferSize);
  const int64_t start = size > static_cast<int64_t>(piece.size()) ? size - piece.size() : 0;
  size_t got = 0;
  if (int error = HostRead(fd, piece.data(), static_cast<size_t>(size - start), start, got)) {
    return error;
  }
  end = size;
  // The last line, with its line end when it has one.
  size_t line = got > 0 && piece[got - 1] == '\n' ? got - 1 : got;
  while (line > 0 && piece[line - 1] != '\n') --line;
  for (size_t i = line; i < got; ++i) {
    if (piece[i] != 0) continue;
    end = start + static_cast<int64_t>(i);
    break;
  }
  return 0;
}

// Makes the end of a log whole before lines are appended to it: NUL bytes
// at its end are cut, then an end mark; a last line that holds NUL bytes is
// cut at the first of them, and a last line without its line end (cut short
// by a power cut) is ended, so the next line starts on a line of its own. A
// file without positions is written as it is. Where another run's append on
// its way may show as NULs, they are not cut: that would cut its line.
int TidyLogEnd(HostFd fd) {
  int64_t size = 0;
  if (int error = HostSize(fd, size)) return error;
  if (size <= 0) return 0;
  const bool cutNuls = kHostConventions.AppendsSeenWhole;
  int64_t end = size;
  if (cutNuls) {
    if (int error = EndBeforeNuls(fd, size, end)) return error;
  }
  if (end < size) {
    if (int error = HostTruncate(fd, end)) return error;
  }
  if (int error = CutAtEndMark(fd, end)) return error;
  if (int error = HostSize(fd, size)) return error;
  if (size <= 0) return 0;
  end = size;
  if (cutNuls) {
    if (int error = EndOfTornLine(fd, size, end)) return error;
  }
  if (end < size) {
    if (int error = HostTruncate(fd, end)) return error;
    size = end;
  }
  uint8_t last = '\n';
  size_t got = 0;
  if (size > 0) {
    if (int error = HostRead(fd, &last, 1, size - 1, got)) return error;
  }
  if (got == 1 && last != '\n') {
    static const uint8_t kLineEnd[] = {'\r', '\n'};
    return WriteEverything(fd, kLineEnd, sizeof kLineEnd, kEndOfFile);
  }
  return 0;
}

int OpenForWriting(const std::string& path, HostOpenMode mode, DosHandle& handle) {
  CheckBreak();
  if (int error = OpenFileSlot(path, mode, FileKind::TextWrite, handle)) return error;
  FileSlot* file = FindFileSlot(handle, FileKind::TextWrite);
  int64_t size = 0;
  file->DurableEnd = HostSize(file->Fd, size) == 0 ? size : -1;
  return 0;
}

constexpr int64_t kPage = 4096;

int64_t PageOf(int64_t offset) {
  return offset / kPage;
}

int OpenForAppending(const std::string& path, HostOpenMode mode, DosHandle& handle) {
  if (int error = OpenForWriting(path, mode, handle)) return error;
  FileSlot* file = FindFileSlot(handle, FileKind::TextWrite);
  if (int error = TidyLogEnd(file->Fd)) {
    DosClose(handle);
    return NoteFailure(path, error);
  }
  int64_t size = 0;
  file->DurableEnd = HostSize(file->Fd, size) == 0 ? size : -1;
  return 0;
}

}  // namespace

int DosOpenText(const std::string& path, DosHandle& handle) {
  CheckBreak();
  if (int error = OpenFileSlot(path, HostOpenMode::Read, FileKind::TextRead, handle)) return error;
  std::vector<uint8_t>& buffer = FindFileSlot(handle, FileKind::TextRead)->Buffer;
  if (buffer.size() < kTextBufferSize) buffer.resize(kTextBufferSize);
  return 0;
}

// Written text files are logs, which other runs and log rotation share:
// every line goes to the end of the file as it is then.
int DosCreateText(const std::string& path, DosHandle& handle) {
  return OpenForWriting(path, HostOpenMode::CreateAppend, handle);
}

int DosAppendText(const std::string& path, DosHandle& handle) {
  return OpenForAppending(path, HostOpenMode::Append, handle);
}

// Made in the same open when it is not there, never emptied: another run
// may make the log at the same moment and write its first lines into it. A
// link to a file still to be made makes that file.
int DosMakeAppendText(const std::string& path, DosHandle& handle) {
  return OpenForAppending(path, HostOpenMode::MakeAppend, handle);
}

int DosTextEof(DosHandle handle, bool& eof) {
  CheckBreak();
  FileSlot* file = FindFileSlot(handle, FileKind::TextRead);
  if (file == nullptr) return 6;
  return NoteFailure(*file, AtEnd(*file, eof));
}

int DosReadLine(DosHandle handle, std::string& line, bool& cut) {
  CheckBreak();
  line.clear();
  cut = false;
  FileSlot* file = FindFileSlot(handle, FileKind::TextRead);
  if (file == nullptr) return 6;
  while (!file->CtrlZ) {
    if (int error = Fill(*file)) return NoteFailure(*file, error);
    if (file->Len == 0) break;  // the last line had no line end
    const uint8_t byte = file->Buffer[file->Pos];
    if (byte == kCtrlZ) {
      file->CtrlZ = true;
      break;
    }
    ++file->Pos;
    if (byte == '\n') break;
    if (byte == '\r') {
      if (int error = Fill(*file)) return NoteFailure(*file, error);
      if (file->Pos < file->Len && file->Buffer[file->Pos] == '\n') ++file->Pos;
      break;
    }
    if (line.size() < kMaxLine) {
      line.push_back(static_cast<char>(byte));
    } else {
      cut = true;
    }
  }
  return 0;
}

int DosWriteLine(DosHandle handle, const std::string& line) {
  CheckBreak();
  FileSlot* file = FindFileSlot(handle, FileKind::TextWrite);
  if (file == nullptr) return 6;
  // The line and its end in one write: lines of two runs never mix.
  std::string bytes = line;
  bytes += "\r\n";
  // A power cut may keep a later page of the file and lose an earlier one,
  // leaving NULs between lines. So the lines not yet on the disk always lie
  // in one page: the file is flushed before a line that begins a new page
  // while lines of the old one wait, and after a line that crosses from one
  // page into the next. That is a flush per 4 KiB of log at most twice. A
  // file without positions (a pipe) is written as it is.
  int64_t start = 0;
  if (file->DurableEnd >= 0 && HostSize(file->Fd, start) == 0 && start >= 0) {
    const int64_t end = start + static_cast<int64_t>(bytes.size());
    if (file->DurableEnd < start && PageOf(file->DurableEnd) != PageOf(end - 1)) {
      if (int error = HostFlush(file->Fd)) return NoteFailure(*file, error);
      file->DurableEnd = start;
    }
  } else {
    start = -1;
  }
  if (int error = WriteEverything(file->Fd, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size(), kEndOfFile)) {
    return NoteFailure(*file, error);
  }
  const int64_t end = start + static_cast<int64_t>(bytes.size());
  if (start >= 0 && PageOf(start) != PageOf(end - 1)) {
    if (int error = HostFlush(file->Fd)) return NoteFailure(*file, error);
    file->DurableEnd = end;
  }
  return 0;
}

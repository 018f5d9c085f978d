// filestate.cpp: the state of a file (owner, group, mode, which file it is,
// its times) read from an open file and given to another one, or back to the
// same one after a change, for both hosts.
#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/openfiles.h"

int DosGetFileState(DosHandle handle, DosFileState& state) {
  CheckBreak();
  FileSlot* file = FindOpenFile(handle);
  if (file == nullptr) return 6;
  return NoteFailure(*file, HostGetFileState(file->Fd, state));
}

int DosSetFileState(DosHandle handle, const DosFileState& state) {
  CheckBreak();
  FileSlot* file = FindOpenFile(handle);
  if (file == nullptr) return 6;
  return NoteFailure(*file, HostSetFileState(file->Fd, state));
}

// No break check: the times are the last step of a change, given back after
// the packer has finished.
int DosSetFileTimes(DosHandle handle, const DosFileState& state) {
  FileSlot* file = FindOpenFile(handle);
  if (file == nullptr) return 6;
  return NoteFailure(*file, HostSetFileTimes(file->Fd, state));
}

bool DosNamesOpenFile(const std::string& path, DosHandle handle) {
  const FileSlot* file = FindOpenFile(handle);
  return file != nullptr && HostNamesOpenFile(path, file->Fd);
}

int DosHoldFile(DosHandle handle) {
  FileSlot* file = FindFileSlot(handle, FileKind::Direct);
  if (file == nullptr) return 6;
  return HostHoldFile(file->Fd, file->Writable);
}

int DosReleaseFile(DosHandle handle) {
  FileSlot* file = FindFileSlot(handle, FileKind::Direct);
  if (file == nullptr) return 6;
  return HostReleaseFile(file->Fd);
}

bool DosHoldBroken(DosHandle handle) {
  FileSlot* file = FindFileSlot(handle, FileKind::Direct);
  return file != nullptr && HostHoldBroken(file->Fd);
}

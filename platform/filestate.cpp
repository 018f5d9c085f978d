// filestate.cpp: the state of a file (owner, group, mode, which file it is)
// read from an open file and given to another one, for both hosts.
#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/openfiles.h"

int DosGetFileState(DosHandle handle, DosFileState& state) {
  CheckBreak();
  FileSlot* file = FindOpenFile(handle);
  if (file == nullptr) return 6;
  return HostGetFileState(file->Fd, state);
}

int DosSetFileState(DosHandle handle, const DosFileState& state) {
  CheckBreak();
  FileSlot* file = FindOpenFile(handle);
  if (file == nullptr) return 6;
  return HostSetFileState(file->Fd, state);
}

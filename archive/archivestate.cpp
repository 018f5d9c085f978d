// archivestate.cpp: an archive's state (its times) taken before a packer
// works on it and given back after the packer succeeded, so that stamping
// leaves the collection's dates as they were. The archive is opened as a
// file of a download area both times: a name that has become a link to
// something else, or a FIFO, is left alone.
#include "archive/archivestate.h"

#include "config/configfile.h"
#include "config/runerror.h"
#include "platform/dosservices.h"

namespace {

bool gSaved = false;
DosFileState gState;

}  // namespace

void SaveArchiveState(const std::string& path) {
  gSaved = false;
  if (!RunSettings.KeepDate) return;
  DosHandle file = -1;
  if (DosOpenFile(path, DosAccess::State, file) != 0) return;
  gSaved = DosGetFileState(file, gState) == 0;
  CheckIo(DosClose(file));
}

void RestoreArchiveState(const std::string& path) {
  if (!gSaved) return;
  gSaved = false;
  DosHandle file = -1;
  if (DosOpenFile(path, DosAccess::State, file) != 0) return;
  DosSetFileTimes(file, gState);
  CheckIo(DosClose(file));
}

// archivestate.cpp: an archive's state taken before a packer works on it
// and given back after the packer succeeded. A packer run as root that
// writes a new copy of the archive leaves it root's, with the mode of root's
// umask: the archive gets back its owner, group and mode, so the board can
// still serve it and its uploader still owns it; with KEEPDATE its times
// too, so that stamping leaves the collection's dates as they were.
//
// The archive is opened as a file of a download area both times: a name
// that has become a link that may not be followed, a FIFO or a file with a
// second name is left alone. Owner and mode go back only to the archive
// itself or to the new copy the packer made (a file of the user running the
// program), never to a file that a stranger swapped in meanwhile.
#include "archive/archivestate.h"

#include "config/configfile.h"
#include "config/runerror.h"
#include "platform/dosservices.h"

namespace {

bool gSaved = false;
DosFileState gState;

bool SameFile(const DosFileState& a, const DosFileState& b) {
  return a.Device == b.Device && a.Inode == b.Inode;
}

}  // namespace

void SaveArchiveState(const std::string& path) {
  gSaved = false;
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
  DosFileState now;
  if (DosGetFileState(file, now) == 0 && now.Links == 1 && (SameFile(now, gState) || now.Ours)) {
    DosSetFileState(file, gState);
  }
  if (RunSettings.KeepDate) DosSetFileTimes(file, gState);
  CheckIo(DosClose(file));
}

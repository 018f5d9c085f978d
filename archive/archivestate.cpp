// archivestate.cpp: an archive's state taken before a packer works on it
// and given back after the packer succeeded. A packer that writes a new copy
// of the archive leaves it with its user's umask: the archive gets back its
// owner, group and mode, so the board can still serve it and its uploader
// still owns it; with KEEPDATE its times too, so that stamping leaves the
// collection's dates as they were.
//
// The archive is opened once, as a file of a download area, and that open
// is what the work is checked against: the packer gets its owner's rights
// from it, the in-place writer writes through it. A name that has become a
// link that may not be followed, a FIFO or a file with a second name is
// handed to nothing.
#include "archive/archivestate.h"

#include "config/configfile.h"
#include "config/runerror.h"

namespace {

DosHandle gArchive = 0;
bool gOpen = false;
DosFileState gState;

bool SameFile(const DosFileState& a, const DosFileState& b) {
  return a.Device == b.Device && a.Inode == b.Inode;
}

void GiveBack(DosHandle file) {
  DosSetFileState(file, gState);
  if (RunSettings.KeepDate) DosSetFileTimes(file, gState);
}

}  // namespace

int OpenCheckedArchive(const std::string& path, bool write) {
  CloseCheckedArchive();
  const DosAccess access = write ? DosAccess::Update : DosAccess::State;
  if (const int refused = DosOpenFile(path, access, gArchive)) return refused;
  gOpen = true;
  if (const int error = DosGetFileState(gArchive, gState)) {
    CloseCheckedArchive();
    return error;
  }
  return 0;
}

DosHandle CheckedArchive() {
  return gOpen ? gArchive : 0;
}

bool CheckedArchiveMayGoToPacker(const std::string& path) {
  return gOpen && DosMayHandToPacker(path, gArchive);
}

void RestoreArchiveState(const std::string& path, bool inPlace) {
  if (!gOpen) return;
  // The checked file itself still under its name (a packer that writes in
  // place) gets its state back through the open that was checked.
  if (inPlace || DosNamesOpenFile(path, gArchive)) {
    GiveBack(gArchive);
    return;
  }
  DosHandle file = 0;
  if (DosOpenFile(path, DosAccess::State, file) != 0) return;
  // The packer's new copy belongs to the archive's owner, whose rights the
  // packer had (or to the program's user when it is not root).
  DosFileState now;
  if (DosGetFileState(file, now) == 0 && now.Links == 1 &&
      (SameFile(now, gState) || now.Owner == gState.Owner || (now.Ours && now.Owner != 0))) {
    GiveBack(file);
  }
  CheckIo(DosClose(file));
}

bool CheckedArchiveUntouched(const std::string& path) {
  if (!gOpen || gState.Changed == 0 || !DosNamesOpenFile(path, gArchive)) return false;
  DosFileState now;
  return DosGetFileState(gArchive, now) == 0 && now.Changed == gState.Changed &&
         now.Accessed == gState.Accessed;
}

void CloseCheckedArchive() {
  if (!gOpen) return;
  gOpen = false;
  CheckIo(DosClose(gArchive));
}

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

bool SameFile(const DosFileState& a, const DosFileState& b) {
  return a.Device == b.Device && a.Inode == b.Inode;
}

void GiveBack(DosHandle file, const DosFileState& state) {
  DosSetFileState(file, state);
  if (RunSettings.KeepDate) DosSetFileTimes(file, state);
}

}  // namespace

int OpenCheckedArchive(CheckedFile& checked, const std::string& path, bool write) {
  CloseCheckedArchive(checked);
  const DosAccess access = write ? DosAccess::Update : DosAccess::State;
  if (const int refused = DosOpenFile(path, access, checked.Handle)) return refused;
  checked.Open = true;
  if (const int error = DosGetFileState(checked.Handle, checked.State)) {
    CloseCheckedArchive(checked);
    return error;
  }
  return 0;
}

bool CheckedArchiveMayGoToPacker(const CheckedFile& checked, const std::string& path) {
  return checked.Open && DosMayHandToPacker(path, checked.Handle);
}

void RestoreArchiveState(const CheckedFile& checked, const std::string& path, bool inPlace) {
  if (!checked.Open) return;
  // The checked file itself still under its name (a packer that writes in
  // place) gets its state back through the open that was checked.
  if (inPlace || DosNamesOpenFile(path, checked.Handle)) {
    GiveBack(checked.Handle, checked.State);
    return;
  }
  DosHandle file = 0;
  if (DosOpenFile(path, DosAccess::State, file) != 0) return;
  // The packer's new copy belongs to the archive's owner, whose rights the
  // packer had (or to the program's user when it is not root).
  DosFileState now;
  const DosFileState& was = checked.State;
  if (DosGetFileState(file, now) == 0 && now.Links == 1 &&
      (SameFile(now, was) || now.Owner == was.Owner || (now.Ours && now.Owner != 0))) {
    GiveBack(file, was);
  }
  CheckIo(DosClose(file));
}

bool CheckedArchiveUntouched(const CheckedFile& checked, const std::string& path) {
  if (!checked.Open || checked.State.Changed == 0 || !DosNamesOpenFile(path, checked.Handle)) {
    return false;
  }
  DosFileState now;
  return DosGetFileState(checked.Handle, now) == 0 && now.Changed == checked.State.Changed &&
         now.Accessed == checked.State.Accessed;
}

void CloseCheckedArchive(CheckedFile& checked) {
  if (!checked.Open) return;
  checked.Open = false;
  CheckIo(DosClose(checked.Handle));
}

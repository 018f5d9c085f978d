// archivestate.h: the archive that a packer or the in-place writer works on,
// opened and checked once, with the state it had before; given back when
// the work has succeeded.
#pragma once

#include <string>

#include "platform/dosservices.h"

// An archive opened and checked, with the state it had then.
struct CheckedFile {
  DosHandle Handle = 0;
  bool Open = false;
  DosFileState State;
};

// Opens the archive under the rules of a file of a download area, for
// writing in place (`write`) or to hand to a packer, and takes its owner,
// group, mode and times. 0, or the error code with nothing open when the
// name is refused (no longer a regular file with one name, a link that may
// not be followed, a FIFO, a device, a directory): such a name is handed to
// nothing.
int OpenCheckedArchive(CheckedFile& checked, const std::string& path, bool write);

// Whether a packer may work on the checked archive (see DosMayHandToPacker).
bool CheckedArchiveMayGoToPacker(const CheckedFile& checked, const std::string& path);

// Gives the archive back the state taken before the work, where the program
// may set it: the checked file itself after the in-place writer
// (`inPlace`); after a packer, the file now under the path when it is the
// checked one or the new copy that the packer made (a file of the packer's
// user), never a file that a stranger swapped in meanwhile. With KEEPDATE
// its times too.
void RestoreArchiveState(const CheckedFile& checked, const std::string& path, bool inPlace);

// Whether a packer left the checked archive as it was: the same file under
// the path, its contents, state and times not changed since the check (false
// where the host cannot tell). Nothing of it then needs giving back or a
// flush of its own.
bool CheckedArchiveUntouched(const CheckedFile& checked, const std::string& path);

// Closes the checked archive, if it is open.
void CloseCheckedArchive(CheckedFile& checked);

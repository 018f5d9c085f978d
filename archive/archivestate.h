// archivestate.h: an archive's state taken before a packer works on it and
// given back when the packer has succeeded.
#pragma once

#include <string>

// Takes the state of the archive that the next packer works on: its owner,
// group and mode, and its times for KEEPDATE.
void SaveArchiveState(const std::string& path);

// Gives the archive back the state taken before the packer, where the
// program may set it. An archive that the packer removed, or that is no
// longer a file the program may change in place, is left as it is.
void RestoreArchiveState(const std::string& path);

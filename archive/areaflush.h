// areaflush.h: the order in which a directory's changes reach the disk, so
// that a power cut at any moment leaves every archive whole and the index
// naming only archives that carry the banner.
#pragma once

#include <string>

// An archive that an outside packer has written: it and its directory are
// made durable before the index names it (the packer may have put a new
// file in its place, and renamed it there without a flush). `area` is its
// directory, with its closing separator.
void FlushPackedArchive(const std::string& area, const std::string& path);

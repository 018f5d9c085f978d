// singlestamp.h: stamping the files named on the command line (--stamp),
// for a board's upload event or by hand, instead of a pass over the areas.
#pragma once

#include <string>
#include <vector>

// Stamps each file of `paths` as the pass would stamp it where it lies, one
// after the other, and prints one line per file (`quiet`: only the lines of
// the files that could not be stamped). Ends the process: 0 when every file
// was stamped, already carried the banner or has no packer, 2 when any
// could not be stamped, 255 on a break.
[[noreturn]] void StampFiles(const std::vector<std::string>& paths, bool quiet);

// longnameindex.h: "FILES.PNL", the fast-mode index of the archives whose
// names a "FILES.PNX" record cannot hold in code page 437 (a character the
// code page has not, more than 12 bytes, or a name that is not UTF-8). It
// lies beside "FILES.PNX", which stays as older index readers know it, and
// follows its life: read when the directory's index is prepared, looked up
// with it, written anew when it is rebuilt, erased when no such name is
// left.
//
// The file is a sequence of records of different lengths, without header
// or trailer:
//   byte 0       n, the length of the name, 1..255
//   bytes 1..n   the name as UTF-8 (on POSIX, a name that is not UTF-8 as
//                the bytes the file system holds)
// A record whose archive is gone is dropped. One in code page 437, as
// earlier Windows versions wrote it, still counts and is written as UTF-8
// at the next rebuild. A length byte of 0, a last record cut short or far
// more records than the directory has names make the file damaged.
#pragma once

#include <string>

#include "platform/dosservices.h"

constexpr int kLongNameCapacity = 255;
constexpr const char* kLongNamesFileName = "FILES.PNL";

// How an index file was read.
enum class IndexFileRead {
  kRead,      // whole records, or no file at all
  kUnusable,  // something else than a plain file stands under its name
  kDamaged,   // not whole records: the directory has no index to go by
  kBroken,    // a break came while it was read
};

// Reads the "FILES.PNL" of the directory `dir`, when there is one, into the
// index's name set. `dropGone` as for PrepareIndex: a name is looked up here
// only when its record is in an old form; the pass tells the others that are
// gone at the rebuild.
IndexFileRead PrepareLongNames(const std::string& dir, bool dropGone);
// Writes "FILES.PNL" anew from the long names of the name set, in their
// order, through a new file put in its place in one step, with the owner and
// mode of the file it replaces (of the new "FILES.PNX" when there was
// none), leaving out the names that `gone` tells are gone; erases it when no
// long name is left.
void RebuildLongNames(const std::string& dir, const DosFileState& indexState,
                      bool (*gone)(const std::string& name));

// Whether the "FILES.PNL" that PrepareLongNames read held a name that is
// gone or one that the rebuild writes in another form.
bool LongNamesChanged();

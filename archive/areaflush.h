// areaflush.h: the order in which a directory's changes reach the disk, so
// that a power cut at any moment leaves every archive whole and the index
// naming only archives that carry the banner. The in-place stamps of a
// directory are written step by step, and each step of all of them is made
// durable with one flush of the directory's file system; an outside
// packer's archive is flushed with its directory before it is indexed.
#pragma once

#include <string>
#include <vector>

#include "archive/passstate.h"
#include "archive/zipcomment.h"

// An in-place stamp of the directory at work whose last step is written and
// not yet flushed, by the packer with that number.
struct InPlaceStamp {
  ArchiveRecord Archive;
  int Packer = 0;
  ZipStampResult Result;  // of the last step: kPending or kStamped
};

// Notes a stamp that the in-place writer began (its state already given
// back, before the flush that makes it durable); every stamp noted until
// FlushAreaChanges is of one directory.
void NoteInPlaceStamp(const InPlaceStamp& stamp);
// Whether the archive has a stamp on its way (a second packer line for its
// extension leaves it to that one).
bool HasInPlaceStamp(const std::string& path);

// What the flushes of a directory's changes came to.
struct AreaFlushResult {
  std::vector<InPlaceStamp> Stamped;  // the banner is on the disk
  std::vector<InPlaceStamp> Failed;   // a later step or a flush failed: Result says why
};

// Makes every in-place change of the directory at work durable: each flush
// is followed by the next step of the stamps that need one, whose archives
// are opened again under the rules of the first open and get their state
// back before the next flush, until none needs one. Nothing happens when
// nothing was written.
AreaFlushResult FlushAreaChanges();

// An archive that an outside packer left as it was (CheckedArchiveUntouched)
// in fast mode: what another process wrote to it before the run reaches the
// disk with the directory's other changes, before the index names it, with
// one flush for all such archives of the directory. `area` is its
// directory.
void NoteUntouchedArchive(const std::string& area);

// An archive that an outside packer has written: it and its directory are
// made durable before the index names it (the packer may have put a new
// file in its place, and renamed it there without a flush). `area` is its
// directory, with its closing separator.
void FlushPackedArchive(const std::string& area, const std::string& path);

// processedindex.h: the per-directory index of archives already handed to a
// packer in fast mode ("FILES.PNX"), and its companion "FILES.$$$" that
// holds the entries beyond the first 300 and the names done in this pass.
// Every other name is kept in "FILES.PNL" (longnameindex.h).
//
// Both files are sequences of 13-byte records without header or trailer:
//   byte 0      n, the length of the name, 0..12
//   bytes 1..12 the name's bytes 1..n in code page 437; the bytes after the
//               n-th carry no meaning and are written as they stand in the
//               record that the entry comes from
// A name goes here when every character of it has a code page 437 byte and
// those are at most 12; any other name goes into "FILES.PNL". A record that
// holds the name's own bytes (UTF-8, as earlier versions wrote it) still
// counts, and is written in code page 437 at the next rebuild. A file that
// is not whole records (a length byte above 12, a size that is not a
// multiple of 13, far more records than the directory has names) is
// damaged: the directory is worked as if it had no index.
#pragma once

#include <cstdint>
#include <string>

#include "archive/indexname.h"

constexpr int kIndexRecordSize = 13;
constexpr int kIndexTableSize = 300;
constexpr const char* kIndexFileName = "FILES.PNX";

using IndexName = uint8_t[kIndexRecordSize];

extern IndexName IndexTable[kIndexTableSize + 1];  // numbered from 1
extern int IndexCount;
extern IndexName IndexBuffer;

// Opens or creates the index of the directory `dir` (with its closing
// separator) and reads it; false when "FILES.PNX" can be neither opened nor
// created, when another index file cannot be used, or when a break came
// while it was read. A pass drops the entries of archives that are gone
// (`dropGone`) when the index is rebuilt; stamping a single file keeps every
// entry, so that it looks up no other name of the directory.
bool PrepareIndex(const std::string& dir, bool dropGone = true);
// The dry run's: reads the directory's index as PrepareIndex does, but
// makes and writes nothing; names added to it stay in memory. False when a
// run could not use the index.
bool ReadIndex(const std::string& dir);
// The index file that PrepareIndex found damaged ("FILES.PNX" or
// "FILES.PNL"), so that the directory is worked as if it had no index and
// the index is rebuilt whole; nullptr when both were whole.
const char* DamagedIndexFile();
// The problem line that says so, "INDEX REBUiLT [path]"; "" when both were
// whole.
std::string IndexRebuiltLine();
// The first of a directory's index files ("FILES.PNX", "FILES.$$$",
// "FILES.PNL") that a run could not open or make there, judged without
// writing anything; nullptr when it could use them all.
const char* UnusableIndexFile(const std::string& dir);
// The pass tells the index every name its listing finds in the directory,
// once, before it is looked up: when the listing found every name of the
// index, no entry needs a look-up of its archive to tell that it is there.
void NoteListedName(const std::string& name);
// Whether the name is recorded. In a pass, an entry whose archive is gone
// still counts until the rebuild drops it: only names the listing found
// are looked up.
bool IsIndexed(const std::string& name);
// Records the name (once: a name recorded already stays one entry); false
// for one that no index file can hold.
bool AddToIndex(const std::string& name);
// Writes the directory's index anew ("FILES.PNX" and "FILES.PNL") when an
// entry was added or dropped since PrepareIndex, or the index was made or
// damaged; closes its files. An index in which nothing changed is left as
// it is: nothing is written.
void RebuildIndex();
// Closes the index that ReadIndex read; nothing is written.
void CloseIndex();

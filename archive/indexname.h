// indexname.h: what the fast-mode index files share: which of them keeps a
// name (a "FILES.PNX" record when code page 437 holds it in at most 12
// bytes, "FILES.PNL" (longnameindex.h) otherwise), and when one is too long.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dosservices.h"

constexpr int kIndexNameCapacity = 12;

// The name as a "FILES.PNX" record holds it, in code page 437; false when
// no record can hold it (a character that the code page has not, or more
// than 12 bytes).
inline bool IndexRecordName(const std::string& name, std::string& codePage) {
  return DosCodePageName(name, kIndexNameCapacity, codePage);
}

// Whether an index file of so many records holds far more than the
// directory `dir` has names; the names are counted only for a very long one.
bool MoreRecordsThanNames(const std::string& dir, int64_t records);

// indexname.cpp: what the index files share.
#include "archive/indexname.h"

namespace {

// An index keeps the records of archives deleted since it was written until
// it is rebuilt, so it may hold more records than the directory has names:
// only one that holds this many more is too long to be an index at all.
constexpr int64_t kRecordSlack = 65536;

}  // namespace

bool MoreRecordsThanNames(const std::string& dir, int64_t records) {
  if (records <= kRecordSlack) return false;
  DosSearch search;
  int64_t names = 0;
  for (int code = DosFindFirst(dir, search); code == 0; code = DosFindNext(search)) {
    if (++names + kRecordSlack >= records || DosBreakPending()) {
      DosFindClose(search);
      return false;
    }
  }
  return true;
}

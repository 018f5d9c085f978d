// dirsearch.cpp: the directory search on top of the host's: a table of
// open searches behind the numbers that DosSearch holds. The host reads the
// directory entry by entry, so memory does not grow with its size.
#include <string>

#include "platform/dosservices.h"
#include "platform/host.h"

namespace {

constexpr int kMaxSearches = 8;

struct SearchSlot {
  bool Open = false;
  HostSearch Search = 0;
};

SearchSlot gSearches[kMaxSearches];

SearchSlot* SlotOf(const DosSearch& search) {
  if (search.Handle < 0 || search.Handle >= kMaxSearches) return nullptr;
  SearchSlot& slot = gSearches[search.Handle];
  return slot.Open ? &slot : nullptr;
}

}  // namespace

int DosFindFirst(const std::string& dir, DosSearch& search) {
  CheckBreak();
  DosFindClose(search);
  int slot = 0;
  while (slot < kMaxSearches && gSearches[slot].Open) ++slot;
  if (slot == kMaxSearches) return 4;
  HostSearch found = 0;
  if (int code = HostOpenSearch(dir, found)) return code;
  gSearches[slot] = SearchSlot{true, found};
  search.Handle = slot;
  return DosFindNext(search);
}

int DosFindNext(DosSearch& search) {
  CheckBreak();
  SearchSlot* slot = SlotOf(search);
  if (slot == nullptr) return 18;
  std::string name;
  if (HostNextFound(slot->Search, name)) {
    search.Name = name;
    search.LeftOut = HostNameLeftOut(name);
    return 0;
  }
  DosFindClose(search);
  return 18;
}

void DosFindClose(DosSearch& search) {
  if (SearchSlot* slot = SlotOf(search)) {
    HostCloseSearch(slot->Search);
    *slot = SearchSlot{};
  }
  search.Handle = -1;
}

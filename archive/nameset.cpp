// nameset.cpp: the compact set of index names. The blocks never move once
// they are made, so a place stays valid while the set grows, and growing
// never holds two copies of the names. The table holds places plus one (0 is
// an empty slot) and is doubled when it is four fifths full; the old table
// is let go before the new one is made, which is filled from the blocks, so
// the two never stand side by side.
#include "archive/nameset.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/dosservices.h"

namespace {

constexpr uint32_t kBlockSize = 65536;
constexpr uint32_t kFirstTableSize = 1024;

struct NameSetRecord {
  std::vector<std::unique_ptr<uint8_t[]>> Blocks;
  uint32_t Used = 0;  // bytes used in the last block
  std::vector<uint32_t> Table;
  uint32_t Count = 0;
};

NameSetRecord gSet;

const uint8_t* At(uint32_t place) {
  return gSet.Blocks[place / kBlockSize].get() + place % kBlockSize;
}

std::string_view NameAt(uint32_t place) {
  const uint8_t* entry = At(place);
  return {reinterpret_cast<const char*>(entry + 1), entry[0]};
}

// The name as the file system compares it. Where letter case counts, the
// key is the name itself and needs no copy: KeyOf gives "" then.
std::string KeyOf(std::string_view name) {
  return DosNamesIgnoreCase() ? DosNameKey(std::string(name)) : std::string();
}

size_t Hash(std::string_view name, const std::string& key) {
  return DosNamesIgnoreCase() ? std::hash<std::string>{}(key) : std::hash<std::string_view>{}(name);
}

bool Same(std::string_view stored, std::string_view name, const std::string& key) {
  if (!DosNamesIgnoreCase()) return stored == name;
  return DosNameKey(std::string(stored)) == key;
}

// The slot that holds the name, or the empty slot where it would go.
uint32_t SlotOf(std::string_view name, const std::string& key) {
  const uint32_t mask = static_cast<uint32_t>(gSet.Table.size()) - 1;
  for (uint32_t slot = static_cast<uint32_t>(Hash(name, key)) & mask;; slot = (slot + 1) & mask) {
    const uint32_t entry = gSet.Table[slot];
    if (entry == 0 || Same(NameAt(entry - 1), name, key)) return slot;
  }
}

void Grow() {
  const size_t size = gSet.Table.empty() ? kFirstTableSize : gSet.Table.size() * 2;
  std::vector<uint32_t>().swap(gSet.Table);
  gSet.Table.assign(size, 0);
  const uint32_t mask = static_cast<uint32_t>(size) - 1;
  uint32_t cursor = 0;
  std::string name;
  while (NextInNameSet(cursor, name)) {
    const uint32_t place = cursor - static_cast<uint32_t>(name.size()) - 1;
    uint32_t slot = static_cast<uint32_t>(Hash(name, KeyOf(name))) & mask;
    while (gSet.Table[slot] != 0) slot = (slot + 1) & mask;
    gSet.Table[slot] = place + 1;
  }
}

// Stores the name's bytes behind the ones before; returns where they start.
uint32_t Store(std::string_view name) {
  const uint32_t size = static_cast<uint32_t>(name.size()) + 1;
  if (gSet.Blocks.empty() || gSet.Used + size > kBlockSize) {
    gSet.Blocks.push_back(std::make_unique<uint8_t[]>(kBlockSize));
    gSet.Used = 0;
  }
  const uint32_t place = static_cast<uint32_t>(gSet.Blocks.size() - 1) * kBlockSize + gSet.Used;
  uint8_t* entry = gSet.Blocks.back().get() + gSet.Used;
  entry[0] = static_cast<uint8_t>(name.size());
  std::memcpy(entry + 1, name.data(), name.size());
  gSet.Used += size;
  return place;
}

}  // namespace

// The first block and a table of the first size are kept for the next
// directory, emptied: most directories need no more, and need not make
// (and clear) them again. Anything larger is let go.
void ClearNameSet() {
  if (gSet.Blocks.empty()) {
    gSet = NameSetRecord();
    return;
  }
  std::unique_ptr<uint8_t[]> first = std::move(gSet.Blocks.front());
  std::memset(first.get(), 0, gSet.Blocks.size() == 1 ? gSet.Used : kBlockSize);
  std::vector<uint32_t> table;
  if (gSet.Table.size() == kFirstTableSize) {
    table = std::move(gSet.Table);
    std::fill(table.begin(), table.end(), 0);
  }
  gSet = NameSetRecord();
  gSet.Blocks.push_back(std::move(first));
  gSet.Table = std::move(table);
}

void AddToNameSet(const std::string& name) {
  if (name.empty() || name.size() > 255) return;
  if ((gSet.Count + 1) * 5 > gSet.Table.size() * 4) Grow();
  const std::string key = KeyOf(name);
  const uint32_t slot = SlotOf(name, key);
  if (gSet.Table[slot] != 0) return;
  gSet.Table[slot] = Store(name) + 1;
  ++gSet.Count;
}

bool NameSetHolds(const std::string& name) {
  if (gSet.Count == 0) return false;
  const std::string key = KeyOf(name);
  return gSet.Table[SlotOf(name, key)] != 0;
}

uint32_t NameSetCount() {
  return gSet.Count;
}

// The bytes after the last name of a block are zeros: no name is empty.
bool NextInNameSet(uint32_t& cursor, std::string& name) {
  for (;;) {
    const uint32_t block = cursor / kBlockSize;
    if (block >= gSet.Blocks.size()) return false;
    const uint32_t end = block + 1 == gSet.Blocks.size() ? gSet.Used : kBlockSize;
    if (cursor % kBlockSize < end && At(cursor)[0] != 0) {
      const std::string_view found = NameAt(cursor);
      name.assign(found.data(), found.size());
      cursor += static_cast<uint32_t>(found.size()) + 1;
      return true;
    }
    cursor = (block + 1) * kBlockSize;
  }
}

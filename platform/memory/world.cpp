// world.cpp: the world of the memory host: its record, paths, injected
// failures, and the calls a test sets the world up with.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/memory/memoryworld.h"

// Keeps the one global record that a test and the host calls both work on, so what either changes
// the other sees at once. MemoryPath gives the keys of Files and Directories a single spelling,
// and the lookups here pass through it first. ResetMemoryHost empties the world, while
// StartMemoryProcess keeps it and clears only what a run left behind. File times come from the
// record's own Date and Time, not from a real clock.
MemoryHostRecord MemoryHost;

namespace {

constexpr int kMaxHandles = 64;  // more than the platform's tables hold

}  // namespace

// Splits at "/" and joins again the parts that count. From "/a/b", the path "../c/./d/" becomes
// "/a/b/../c/./d/" and then "/a/c/d".
std::string MemoryPath(const std::string& path) {
  const std::string whole =
      !path.empty() && path[0] == '/' ? path : MemoryHost.CurrentDirectory + "/" + path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t end = whole.find('/', start);
    if (end == std::string::npos) end = whole.size();
    const std::string part = whole.substr(start, end - start);
    if (part == "..") {
      // With no part left, ".." stays at the root: "/../x" is "/x".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

std::string MemoryParent(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

std::string MemoryName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path must already be in MemoryPath's form, since only the fault's own path is made whole
// here. With Nth 3, Seen goes 1, 2, 3 and the third call alone fails.
int InjectedFault(MemoryCall call, const std::string& path) {
  for (MemoryFault& fault : MemoryHost.Faults) {
    if (fault.Call != call || MemoryPath(fault.Path) != path) continue;
    ++fault.Seen;
    if (fault.Nth == 0 || fault.Seen == fault.Nth) return fault.Code;
  }
  return 0;
}

int MemoryMissingDirectory(const std::string& path) {
  if (path == "/") return 0;
  const std::string parent = MemoryParent(path);
  if (MemoryHost.Directories.count(parent) != 0) return 0;
  // Climbs until something exists. With a file "/a/b", the path "/a/b/c/d" gives 3; with only a
  // directory "/a", it gives 2.
  for (std::string above = parent; above != "/"; above = MemoryParent(above)) {
    if (MemoryHost.Files.count(above) != 0) return 3;
    if (MemoryHost.Directories.count(above) != 0) break;
  }
  return 2;
}

void StartMemoryProcess() {
  // The copy saves what is switched off for the closing. Faults come back with their Seen counts
  // as they were, so the closing does not use up a call that a test counts on.
  const MemoryHostRecord world = MemoryHost;
  // Closing must not fail, nor see a break or keys, whatever the world holds.
  MemoryHost.BreakPending = false;
  MemoryHost.Faults.clear();
  MemoryHost.Keys.clear();
  MemoryHost.KeyboardPresent = true;
  // DosClose refuses a handle that is not open with 6, so trying the whole range does no harm.
  for (DosHandle handle = 1; handle <= kMaxHandles; ++handle) DosClose(handle);
  for (int slot = 0; slot < kMaxHandles; ++slot) {
    DosSearch search;
    search.Handle = slot;
    DosFindClose(search);
  }
  while (DosKeyPressed()) DosReadKey();
  MemoryHost.BreakPending = world.BreakPending;
  MemoryHost.Faults = world.Faults;
  MemoryHost.Keys = world.Keys;
  MemoryHost.KeyboardPresent = world.KeyboardPresent;
  ForgetProcessEnd();
  MemoryHost.LockedByUs.clear();  // the end of a process lets go of its lock
  DosSetTextAttr(0x07);
  DosClearScreen();
  MemoryHost.Output.clear();
  MemoryHost.Errors.clear();
  MemoryHost.TerminalGivenBack = false;
  DosSetScreenUse(DosScreenUse::Shown);
}

void ResetMemoryHost() {
  // Must come first: open files are let go while their old world still stands, and the new record
  // then replaces whatever that left.
  StartMemoryProcess();
  MemoryHost = MemoryHostRecord();
}

void MakeDirectory(const std::string& path) {
  for (std::string dir = MemoryPath(path); dir != "/"; dir = MemoryParent(dir)) {
    MemoryHost.Directories.insert(dir);
  }
}

void PutFile(const std::string& path, const std::string& bytes) {
  const std::string whole = MemoryPath(path);
  MakeDirectory(MemoryParent(whole));
  // A new object instead of new bytes in the old one, so a file still open under this path keeps
  // its former contents.
  auto file = std::make_shared<MemoryFile>();
  file->Bytes = bytes;
  file->Modified = file->Accessed = MemoryNanoseconds();
  MemoryHost.Files[whole] = file;
}

std::string FileBytes(const std::string& path) {
  const auto found = MemoryHost.Files.find(MemoryPath(path));
  return found == MemoryHost.Files.end() ? std::string() : found->second->Bytes;
}

bool HasFile(const std::string& path) {
  return MemoryHost.Files.count(MemoryPath(path)) != 0;
}

void RemoveTree(const std::string& path) {
  const std::string top = MemoryPath(path);
  // The closing "/" keeps neighbours out: removing "/a" takes "/a/x" but not "/ab".
  const std::string below = top + "/";
  auto under = [&](const std::string& name) {
    return name == top || name.compare(0, below.size(), below) == 0;
  };
  for (auto it = MemoryHost.Files.begin(); it != MemoryHost.Files.end();) {
    it = under(it->first) ? MemoryHost.Files.erase(it) : std::next(it);
  }
  for (auto it = MemoryHost.Directories.begin(); it != MemoryHost.Directories.end();) {
    it = under(*it) && *it != "/" ? MemoryHost.Directories.erase(it) : std::next(it);
  }
}

void AdvanceClock(int seconds) {
  // Counts in seconds of the day: 12:00:00 and 90 seconds make 43290, which is 12:01:30.
  // Hundredths stay as they are.
  int total = MemoryHost.Time.Hour * 3600 + MemoryHost.Time.Minute * 60 + MemoryHost.Time.Second;
  total = (total + seconds) % (24 * 3600);
  MemoryHost.Time.Hour = static_cast<uint16_t>(total / 3600);
  MemoryHost.Time.Minute = static_cast<uint16_t>(total / 60 % 60);
  MemoryHost.Time.Second = static_cast<uint16_t>(total % 60);
}

int64_t MemoryNanoseconds() {
  // Days from the civil date (a proleptic Gregorian calendar, March-based).
  const int64_t year = MemoryHost.Date.Year - (MemoryHost.Date.Month <= 2 ? 1 : 0);
  const int64_t era = year / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t month = MemoryHost.Date.Month;
  // Days since 1 March: for 17 May, (153 * 2 + 2) / 5 is 61, the days of March and April, and 16
  // more make 77.
  const int64_t dayOfYear =
      (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + MemoryHost.Date.Day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 146097 days make 400 years, and 719468 moves day 0 to 1 January 1970. For 17 May 2024: 5 *
  // 146097 + 8843 - 719468 = 19860.
  const int64_t days = era * 146097 + dayOfEra - 719468;
  const int64_t seconds = days * 86400 + MemoryHost.Time.Hour * 3600 + MemoryHost.Time.Minute * 60 +
                          MemoryHost.Time.Second;
  return seconds * 1000000000 + MemoryHost.Time.Hundredths * int64_t{10000000};
}

DosFileState FileTimes(const std::string& path) {
  DosFileState state;
  const auto found = MemoryHost.Files.find(MemoryPath(path));
  if (found != MemoryHost.Files.end()) {
    state.Modified = found->second->Modified;
    state.Accessed = found->second->Accessed;
  }
  return state;
}

void SetFileTimes(const std::string& path, const DosFileState& state) {
  const auto found = MemoryHost.Files.find(MemoryPath(path));
  if (found == MemoryHost.Files.end()) return;
  found->second->Modified = state.Modified;
  found->second->Accessed = state.Accessed;
}

// files.cpp: the files and directories of the memory host, and its
// directory search. A descriptor is a number into a table of open files,
// each holding the file's contents, so that erasing or renaming an open
// file leaves it readable, as on POSIX.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/dosservices.h"
#include "platform/memory/memoryworld.h"
#include "platform/openfiles.h"

namespace {

// Keeps a whole file system in memory: MemoryHost.Files maps each path to a shared MemoryFile, and
// opening a path adds an entry to gOpenFiles that points at the same contents. Calls by name turn
// it into a path with MemoryPath first, while calls by descriptor go through Find and give 6 for
// an unknown number. Many calls ask InjectedFault before they change anything, so a test can make
// them fail with a chosen code. Changes to contents, names and times, and the flushes, each add a
// line to MemoryHost.Journal once they have passed their checks, which leaves their order to be
// read afterwards.
struct OpenFile {
  std::string Path;
  // Shared with MemoryHost.Files and with other descriptors of the same file: a write through one
  // is seen through all, while Position belongs to this descriptor alone.
  std::shared_ptr<MemoryFile> File;
  int64_t Position = 0;
  bool Writable = false;
};

// Pointers to entries of a std::map stay valid while others come and go, so what Find returns
// holds until that descriptor is closed.
std::map<HostFd, OpenFile> gOpenFiles;
// Counts up and is never set back, so the number of a closed file is not given to a later one.
HostFd gNextFd = 3;

// One search under way, made by HostOpenSearch and freed by HostCloseSearch. It keeps a name
// instead of an iterator, which an erase between two steps could leave dangling.
struct OpenSearch {
  std::string Dir;
  std::string Last;  // the name reported last; the next is the first after it
  bool Started = false;
};

OpenFile* Find(HostFd fd) {
  const auto found = gOpenFiles.find(fd);
  return found == gOpenFiles.end() ? nullptr : &found->second;
}

// Compares the text exactly, so the path must have been through MemoryPath already.
bool IsDirectory(const std::string& path) {
  return MemoryHost.Directories.count(path) != 0;
}

// The code a path gets when it names nothing: its directory missing or it.
int Missing(const std::string& path) {
  // A missing directory takes precedence over the missing file, whose code is 2.
  const int code = MemoryMissingDirectory(path);
  return code != 0 ? code : 2;
}

// Turns the two special offsets into real ones: in a file of 10 bytes with Position 4, kEndOfFile
// gives 10, kCurrentPosition gives 4, and an offset of 7 stays 7.
int64_t At(const OpenFile& open, int64_t offset) {
  if (offset == kEndOfFile) return static_cast<int64_t>(open.File->Bytes.size());
  return offset == kCurrentPosition ? open.Position : offset;
}

}  // namespace

int HostOpen(const std::string& name, HostOpenMode mode, HostFd& fd) {
  const std::string path = MemoryPath(name);
  if (int code = InjectedFault(MemoryCall::Open, path)) return code;
  if (IsDirectory(path)) return 5;
  if (int code = MemoryMissingDirectory(path)) return code;
  auto found = MemoryHost.Files.find(path);
  if (found == MemoryHost.Files.end()) {
    if (!HostModeMakes(mode)) return 2;
    // A file made here skips the branches below, so the journal says "make" for it and not "empty"
    // as well.
    found = MemoryHost.Files.emplace(path, std::make_shared<MemoryFile>()).first;
    MemoryHost.Journal.push_back("make " + path);
  } else if (mode != HostOpenMode::Read && found->second->ReadOnly) {
    // Refused before the contents are cleared below, so a read-only file is never emptied.
    return 5;
  } else if (HostModeEmpties(mode) && !found->second->Bytes.empty()) {
    MemoryHost.Journal.push_back("empty " + path);
  }
  // Clears the shared contents in place: descriptors already open on the file see it empty too.
  if (HostModeEmpties(mode)) found->second->Bytes.clear();
  fd = gNextFd++;
  gOpenFiles[fd] = OpenFile{path, found->second, 0, mode != HostOpenMode::Read};
  return 0;
}

// The memory host has no links, FIFOs or devices: every file is plain, and
// only a new file must find its name free.
int HostOpenPlainFile(const std::string& name, HostOpenMode mode, HostFd& fd) {
  const std::string path = MemoryPath(name);
  // HostOpen itself would open an existing file in CreateNew mode, so the name is checked here.
  // Once it is known to be free, CreateReadWrite has nothing to empty.
  if (mode == HostOpenMode::CreateNew && (IsDirectory(path) || MemoryHost.Files.count(path))) {
    return kNameTaken;
  }
  return HostOpen(name, mode == HostOpenMode::CreateNew ? HostOpenMode::CreateReadWrite : mode, fd);
}

int HostGetFileState(HostFd fd, DosFileState& state) {
  OpenFile* open = Find(fd);
  if (open == nullptr) return 6;
  state.Owner = open->File->Owner;
  state.Group = open->File->Group;
  state.Mode = open->File->Mode;
  // The address of the contents serves as the file's identity: it is the same through every
  // descriptor and after a rename, and differs between files that exist at the same time.
  state.Inode = reinterpret_cast<uintptr_t>(open->File.get());
  state.Links = 1;
  state.Ours = true;
  state.Modified = open->File->Modified;
  state.Accessed = open->File->Accessed;
  return 0;
}

// As on a host that can tell only by opening the path: the caller opens it.
bool HostNamesOpenFile(const std::string&, HostFd) {
  return false;
}

// Leaves the times of the state alone; HostSetFileTimes sets those.
int HostSetFileState(HostFd fd, const DosFileState& state) {
  OpenFile* open = Find(fd);
  if (open == nullptr) return 6;
  open->File->Owner = state.Owner;
  open->File->Group = state.Group;
  open->File->Mode = state.Mode;
  return 0;
}

int HostRead(HostFd fd, uint8_t* data, size_t length, int64_t offset, size_t& got) {
  got = 0;
  OpenFile* open = Find(fd);
  if (open == nullptr) return 6;
  if (int code = InjectedFault(MemoryCall::Read, open->Path)) return code;
  const std::string& bytes = open->File->Bytes;
  const int64_t from = At(*open, offset);
  // At or past the end got stays 0 and the call still succeeds. With 10 bytes, a read of 5 from
  // offset 8 gets min(5, 2) = 2.
  if (from < static_cast<int64_t>(bytes.size())) {
    got = std::min(length, bytes.size() - static_cast<size_t>(from));
    std::memcpy(data, bytes.data() + from, got);
  }
  if (offset == kCurrentPosition) open->Position += static_cast<int64_t>(got);
  return 0;
}

int HostWrite(HostFd fd, const uint8_t* data, size_t length, int64_t offset, size_t& written) {
  written = 0;
  OpenFile* open = Find(fd);
  if (open == nullptr) return 6;
  if (!open->Writable) return 5;
  if (int code = InjectedFault(MemoryCall::Write, open->Path)) return code;
  std::string& bytes = open->File->Bytes;
  const size_t from = static_cast<size_t>(At(*open, offset));
  // A write past the end fills the gap with NULs: 3 bytes at offset 6 of a 4-byte file make it 9
  // long, with bytes 4 and 5 zero.
  if (bytes.size() < from + length) bytes.resize(from + length, '\0');
  std::memcpy(bytes.data() + from, data, length);
  open->File->Modified = MemoryNanoseconds();
  MemoryHost.Journal.push_back("write " + open->Path);
  written = length;
  // Writes at a given offset or at the end leave Position where it was.
  if (offset == kCurrentPosition) open->Position += static_cast<int64_t>(length);
  return 0;
}

int HostSize(HostFd fd, int64_t& size) {
  OpenFile* open = Find(fd);
  if (open == nullptr) return 6;
  if (int code = InjectedFault(MemoryCall::Size, open->Path)) return code;
  size = static_cast<int64_t>(open->File->Bytes.size());
  return 0;
}

int HostTruncate(HostFd fd, int64_t size) {
  OpenFile* open = Find(fd);
  if (open == nullptr) return 6;
  if (int code = InjectedFault(MemoryCall::Truncate, open->Path)) return code;
  // Also grows a file, with NULs. Position is not moved, so after a cut it may lie past the end,
  // where a read gets nothing and a write fills the gap.
  open->File->Bytes.resize(static_cast<size_t>(size), '\0');
  open->File->Modified = MemoryNanoseconds();
  MemoryHost.Journal.push_back("truncate " + open->Path);
  return 0;
}

// The memory world has no links, FIFOs or devices: only directories are
// refused, and read-only files for writing.
int HostOpenAreaFile(const std::string& name, bool write, HostFd& fd) {
  const std::string path = MemoryPath(name);
  if (int code = InjectedFault(MemoryCall::Open, path)) return code;
  if (IsDirectory(path)) return 5;
  const auto found = MemoryHost.Files.find(path);
  if (found == MemoryHost.Files.end()) return Missing(path);
  if (write && found->second->ReadOnly) return 5;
  // The file is neither made nor emptied here, unlike in HostOpen.
  fd = gNextFd++;
  gOpenFiles[fd] = OpenFile{path, found->second, 0, write};
  return 0;
}

int HostFlush(HostFd fd) {
  OpenFile* open = Find(fd);
  if (open == nullptr) return 6;
  if (int code = InjectedFault(MemoryCall::Flush, open->Path)) return code;
  MemoryHost.Journal.push_back("flush " + open->Path);
  return 0;
}

int HostFlushDirectory(const std::string& dir) {
  const std::string path = MemoryPath(dir);
  if (int code = InjectedFault(MemoryCall::Flush, path)) return code;
  MemoryHost.Journal.push_back("flush directory " + path);
  return 0;
}

void HostNoteAreaWrite(HostFd) {}

int HostFlushArea(const std::string& dir) {
  const std::string path = MemoryPath(dir);
  if (int code = InjectedFault(MemoryCall::Flush, path)) return code;
  MemoryHost.Journal.push_back("flush area " + path);
  return 0;
}

// HostWrite and HostTruncate set Modified anew, so times given back before the last of them are
// lost.
int HostSetFileTimes(HostFd fd, const DosFileState& state) {
  OpenFile* open = Find(fd);
  if (open == nullptr) return 6;
  if (int code = InjectedFault(MemoryCall::FileState, open->Path)) return code;
  open->File->Modified = state.Modified;
  open->File->Accessed = state.Accessed;
  MemoryHost.Journal.push_back("times " + open->Path);
  return 0;
}

int HostClose(HostFd fd) {
  OpenFile* open = Find(fd);
  if (open == nullptr) return 6;
  // Taken before the erase, which destroys the entry that open points to.
  const int code = InjectedFault(MemoryCall::Close, open->Path);
  gOpenFiles.erase(fd);  // closed all the same
  return code;
}

// Nothing but the read-only mark, which the caller looks at, keeps a write
// out here.
bool HostMayWrite(const std::string&, bool) {
  return true;
}

int HostGetAttributes(const std::string& name, uint16_t& attributes) {
  const std::string path = MemoryPath(name);
  if (int code = InjectedFault(MemoryCall::Attributes, path)) return code;
  if (IsDirectory(path)) {
    attributes = kAttrDirectory;
    return 0;
  }
  const auto found = MemoryHost.Files.find(path);
  if (found == MemoryHost.Files.end()) return Missing(path);
  attributes = kAttrArchive | (found->second->ReadOnly ? kAttrReadOnly : 0);
  return 0;
}

namespace {

int Rename(const std::string& fromName, const std::string& toName) {
  const std::string from = MemoryPath(fromName);
  const std::string to = MemoryPath(toName);
  // Every check comes before the first change, so a failed rename leaves both names as they were.
  if (int code = InjectedFault(MemoryCall::Rename, from)) return code;
  if (int code = InjectedFault(MemoryCall::Rename, to)) return code;
  const auto found = MemoryHost.Files.find(from);
  if (found == MemoryHost.Files.end()) return Missing(from);
  if (IsDirectory(to)) return 5;
  if (int code = MemoryMissingDirectory(to)) return code;
  // This copy keeps the contents alive once the old entry is erased, also when both names are the
  // same. A file already at the target is replaced, though its open descriptors keep its contents.
  // Descriptors of the renamed file keep the old path for faults and the journal.
  const std::shared_ptr<MemoryFile> file = found->second;
  MemoryHost.Files.erase(found);
  MemoryHost.Files[to] = file;
  MemoryHost.Journal.push_back("rename " + from + " " + to);
  return 0;
}

}  // namespace

int HostErase(const std::string& name) {
  const std::string path = MemoryPath(name);
  if (int code = InjectedFault(MemoryCall::Erase, path)) return code;
  if (IsDirectory(path)) return 5;
  if (MemoryHost.Files.erase(path) == 0) return Missing(path);
  MemoryHost.Journal.push_back("erase " + path);
  return 0;
}

int HostRename(const std::string& fromName, const std::string& toName) {
  return NoteFailure(toName, Rename(fromName, toName));
}

int HostLockDirectory(const std::string& dir, HostLock& lock) {
  if (MemoryHost.LockedByOthers.count(dir) != 0) return kDosAreaLocked;
  MemoryHost.LockedByUs = dir;
  // The number tells nothing: the directory held is noted in LockedByUs, which HostUnlockDirectory
  // clears whatever number it gets.
  lock = 1;
  return 0;
}

void HostUnlockDirectory(HostLock) {
  MemoryHost.LockedByUs.clear();
}

int HostOpenSearch(const std::string& name, HostSearch& search) {
  const std::string dir = MemoryPath(name.empty() ? "." : name);
  if (int code = InjectedFault(MemoryCall::Search, dir)) return code;
  if (!IsDirectory(dir)) return 3;
  // The search number is the address of this object, which lives until HostCloseSearch; the
  // failures above allocate nothing.
  search = reinterpret_cast<HostSearch>(new OpenSearch{dir, "", false});
  return 0;
}

// Names come in byte order. A name is looked up anew at every step, so what
// was erased or added meanwhile counts, and a directory that went away ends
// the search.
bool HostNextFound(HostSearch search, std::string& name) {
  OpenSearch* open = reinterpret_cast<OpenSearch*>(search);
  if (!IsDirectory(open->Dir)) return false;
  // The closing separator keeps "/a" from matching files of "/ab"; the root has one already.
  const std::string prefix = open->Dir == "/" ? "/" : open->Dir + "/";
  // With "b" reported last in "/d", upper_bound gives the first path after "/d/b", even if that
  // file is gone by now.
  auto it = open->Started ? MemoryHost.Files.upper_bound(prefix + open->Last)
                          : MemoryHost.Files.lower_bound(prefix);
  for (; it != MemoryHost.Files.end(); ++it) {
    // Paths are sorted, so those with the prefix stand together and the first without it ends the
    // search.
    if (it->first.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string found = it->first.substr(prefix.size());
    if (found.find('/') != std::string::npos) continue;  // in a directory below
    open->Started = true;
    open->Last = found;
    // Names that begin with a dot are not reported, but Last has moved past them already.
    if (found[0] == '.') continue;
    name = found;
    return true;
  }
  return false;
}

void HostCloseSearch(HostSearch search) {
  delete reinterpret_cast<OpenSearch*>(search);
}

// No leases here: the check is skipped.
int HostHoldFile(HostFd, bool) {
  return 0;
}

int HostReleaseFile(HostFd) {
  return 0;
}

bool HostHoldBroken(HostFd) {
  return false;
}

// Commands run with the program's own rights here.
bool HostMayHandToPacker(const std::string&, HostFd) {
  return true;
}

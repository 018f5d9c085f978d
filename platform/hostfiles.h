// hostfiles.h: the few calls on files that each host provides (files.cpp) for
// the file code both hosts share. A descriptor is a plain number here, and
// every call returns 0 or the program's error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The host's descriptor of an open file, as a number.
using HostFd = intptr_t;
constexpr HostFd kNoHostFd = -1;

// The offset of a read or write that goes to the file's current position.
constexpr int64_t kCurrentPosition = -1;

enum class HostOpenMode {
  Read,             // an existing file, for reading
  ReadWrite,        // an existing file, for reading and writing
  Create,           // a new or emptied file, for writing
  CreateReadWrite,  // a new or emptied file, for reading and writing
};

// Opens the path. A directory gives 5, and so does opening a read-only file
// for writing.
int HostOpen(const std::string& path, HostOpenMode mode, HostFd& fd);
// One read of up to length bytes at the offset; got is 0 at the end.
int HostRead(HostFd fd, uint8_t* data, size_t length, int64_t offset, size_t& got);
// One write of up to length bytes at the offset; written is 0 when nothing
// more fits.
int HostWrite(HostFd fd, const uint8_t* data, size_t length, int64_t offset, size_t& written);
// The size of the file; -1 for one that has no positions, such as a pipe.
int HostSize(HostFd fd, int64_t& size);
int HostSeek(HostFd fd, int64_t offset);    // moves the current position
int HostTruncate(HostFd fd, int64_t size);  // may move the current position
int HostClose(HostFd fd);

// The host's error code for an argument it does not take.
int HostBadArgument();

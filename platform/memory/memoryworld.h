// memoryworld.h: what the files of the memory host share among themselves:
// paths made whole, and the injected failures. Only files in
// platform/memory include it.
#pragma once

#include <string>

#include "platform/host.h"
#include "platform/memory/memoryhost.h"

// The path made absolute (from the current directory), without empty or "."
// parts, ".." taken back, no closing "/" but at the root.
std::string MemoryPath(const std::string& path);
std::string MemoryParent(const std::string& path);  // "/" for "/x"
std::string MemoryName(const std::string& path);    // after the last "/"

// The code of an injected failure of this call on this path, or 0.
int InjectedFault(MemoryCall call, const std::string& path);

// Where a path's directory is missing, the code the host gives: 3 when a
// file stands where a directory should be, 2 otherwise; 0 when it is there.
int MemoryMissingDirectory(const std::string& path);

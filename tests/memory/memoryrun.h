// memoryrun.h: runs of the whole program on the host held in memory, for
// tests of the pass that need no real files, terminal or packer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memoryhost.h"
#include "platform/tests/screencells.h"

struct MemoryRunResult {
  int ExitCode = -1;
  std::vector<std::string> Screen;  // 25 rows of code page 437 bytes, trailing blanks cut
};

// Runs the program with the arguments (after the program name) from the
// start of a new process, with the core's records at their start values,
// until it ends.
MemoryRunResult RunInMemory(const std::vector<std::string>& args);

// Every file with its bytes, for "nothing was written".
std::string DescribeFiles();

// The command lines the interpreter was given, in order.
std::vector<std::string> CommandLines();

// A test of whole runs: each test begins with an empty world, and what its
// runs left open is closed after it.
class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetMemoryHost(); }
  void TearDown() override { StartMemoryProcess(); }
};

// A board in memory: the banner /bbs/BANNER.TXT and the download directory
// /files, which is the current directory.
class BoardTest : public MemoryTest {
 protected:
  void SetUp() override;
  // Writes the configuration /bbs/PENNONIX.CTL (the banner line, then
  // `lines`), forgets the commands of earlier runs and runs the program on it.
  MemoryRunResult Run(const std::string& lines);
};

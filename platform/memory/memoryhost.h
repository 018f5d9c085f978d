// memoryhost.h: a host held in memory, for tests of the whole program in one
// process. It keeps files and directories, a clock, the keys still to be
// typed, the environment, and records every command it is asked to run;
// a test sets them up, runs the program and looks at what is left. It
// has the POSIX host's conventions ("/" between names, "/bin/sh",
// "/dev/null", names that keep their letter case, the shell's quoting),
// from the same file (platform/posix/hostpaths.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/dosservices.h"

// The host calls a failure can be injected into.
enum class MemoryCall {
  Open,
  Read,
  Write,
  Size,
  Truncate,
  Close,
  Attributes,  // DosGetAttributes
  Erase,
  Rename,   // matches the old path and the new one
  Search,   // the start of a directory search; the path is the directory
  Command,  // the start of the interpreter; the path is the interpreter
  Flush,
  FileState,  // reading or setting a file's state
};

// Call number Nth (from 1) of that kind on that path fails with Code; with
// Nth 0, every one of them does.
struct MemoryFault {
  std::string Path;
  MemoryCall Call = MemoryCall::Open;
  int Nth = 1;
  int Code = 0;
  int Seen = 0;  // calls of that kind on that path so far
};

struct MemoryFile {
  std::string Bytes;
  bool ReadOnly = false;
  uint32_t Owner = 0;  // owner, group and permission bits, as POSIX keeps them
  uint32_t Group = 0;
  uint32_t Mode = 0644;
  int64_t Modified = 0;  // a write or a cut sets it to the clock's time
  int64_t Accessed = 0;
};

// A command as the interpreter was asked to run it.
struct MemoryCommand {
  std::string Interpreter;
  std::string Line;
};

struct MemoryHostRecord {
  // Full paths without a closing "/" (the root is "/"). An open file keeps
  // its contents when it is erased or renamed meanwhile.
  std::map<std::string, std::shared_ptr<MemoryFile>> Files;
  std::set<std::string> Directories{"/"};
  std::string CurrentDirectory = "/";
  std::string ProgramPath = "/bbs/pennonix";
  std::map<std::string, std::string> Environment;  // COMSPEC is not set
  std::set<std::string> Interpreters{"/bin/sh"};   // the programs that can be started

  DosDate Date{2024, 5, 17, 5};
  DosTime Time{12, 0, 0, 0};

  std::string Keys;             // typed and not yet read
  bool KeyboardPresent = true;  // standard input is a terminal
  bool BreakPending = false;    // Ctrl-C was pressed
  // The directories (as the area list names them) that another run works
  // on, and the one this run holds.
  std::set<std::string> LockedByOthers;
  std::string LockedByUs;

  std::vector<MemoryCommand> Commands;
  // What a started command does; it returns the command's exit status.
  // Without one, every command succeeds.
  std::function<int(const std::string& line)> OnCommand;

  std::vector<MemoryFault> Faults;
  // What changed in the files, in order, so that a test can tell what a run
  // wrote and in which order: "make PATH", "empty PATH" (a file that held
  // bytes), "write PATH", "truncate PATH", "times PATH", "flush PATH",
  // "flush directory DIR", "flush area DIR", "erase PATH", "rename FROM TO".
  std::vector<std::string> Journal;
  std::string Output;              // what the program wrote to standard output
  std::string Errors;              // what it wrote to standard error
  bool TerminalGivenBack = false;  // the program gave the terminal up for this process
};

extern MemoryHostRecord MemoryHost;

// How the program ended: DosExit on this host throws it, so that the test
// that ran the program gets control back.
struct MemoryExit {
  int Code = 0;
};

// As at the start of a new process: what an earlier run left in the
// platform's tables (open files, searches, keys read, the end of the
// process, the screen, the output) is gone; the world stays.
void StartMemoryProcess();
// A fresh host: an empty world, and a new process.
void ResetMemoryHost();

// ---- Setting up and looking at the world -----------------------------------

void MakeDirectory(const std::string& path);                      // with every directory above it
void PutFile(const std::string& path, const std::string& bytes);  // and its directory
std::string FileBytes(const std::string& path);                   // "" when there is none
bool HasFile(const std::string& path);
void RemoveTree(const std::string& path);  // a directory with everything in it
void AdvanceClock(int seconds);
// The clock's date and time in nanoseconds since 1 January 1970, as a
// file's state counts them.
int64_t MemoryNanoseconds();
// A file's times, in a DosFileState ({} when there is no such file).
DosFileState FileTimes(const std::string& path);
void SetFileTimes(const std::string& path, const DosFileState& state);

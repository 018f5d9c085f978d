// commands.cpp: the run of a command through the interpreter, the same on
// every host: the screen brought up to date, the terminal in its normal
// modes and attributes while the command runs (where the screen is drawn),
// and the whole screen drawn again after it (at most every quarter of a
// second, see renderer.cpp), since the command may have written over it.
// The command runs in a process group of its own, out of reach of the
// terminal's Ctrl-C; a break while it runs is told to the caller, and from
// the second one on the host interrupts the command's process group. No
// command is looked for in the current directory, which may be a download
// area: the interpreter is named by an absolute path, and its PATH holds
// only absolute directories.
#include <cstdio>
#include <string>

#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/openfiles.h"

namespace {

// The breaks the caller has been told of while the command runs.
int gBreaksSeen = 0;

// After the command: key mode again and the screen drawn anew.
void BackFromCommand() {
  HostTerminalKeys();
  ScreenOverwritten();
  PresentScreenSoon();
  CheckBreak();
}

// The sooner of two waits in milliseconds, -1 standing for none.
int64_t SoonerOf(int64_t a, int64_t b) {
  if (a < 0) return b;
  if (b < 0) return a;
  return a < b ? a : b;
}

}  // namespace

std::string InterpreterSearchPath(const std::string& path) {
  const char separator = kHostConventions.SearchPathSeparator;
  std::string kept;
  size_t start = 0;
  for (;;) {
    const size_t end = path.find(separator, start);
    const std::string entry = path.substr(start, end - start);
    // Windows lets an entry stand in quotes; the quotes are no part of it.
    std::string directory = entry;
    if (directory.size() >= 2 && directory.front() == '"' && directory.back() == '"') {
      directory = directory.substr(1, directory.size() - 2);
    }
    if (HostIsAbsolutePath(directory)) {
      if (!kept.empty()) kept.push_back(separator);
      kept += entry;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return kept.empty() ? std::string(DosNullDevice()) : kept;
}

int DosStartCommand(const std::string& interpreter, const std::string& command, DosHandle archive) {
  HostFd archiveFd = kNoHostFd;
  if (archive != 0) {
    const FileSlot* file = FindOpenFile(archive);
    if (file == nullptr) return 6;
    archiveFd = file->Fd;
  }
  CheckBreak();
  // An interpreter named without its directory would be looked for, and
  // one named relatively found, in the current directory.
  if (!HostIsAbsolutePath(interpreter)) return 2;
  // One write for the cells and the attributes' reset: a terminal's write
  // costs as much as drawing them. Right after another command, the cells
  // wait for a later present.
  PresentScreenSoon(true);
  // Where no screen is drawn (a quiet run), nothing would draw over the
  // echo of keys typed meanwhile: the keys stay unechoed for the poll after
  // the command. The command's input is the null device either way.
  if (ScreenShown()) HostTerminalNormal();
  std::fflush(nullptr);
  gBreaksSeen = 0;
  const int error = HostStartInterpreter(interpreter, command, archiveFd);
  if (error != 0) BackFromCommand();
  return error;
}

// The first break lets the command finish: the caller is told, and what it
// puts on the screen then (the run is ending) is shown while the command
// still runs. A second break interrupts the command, for a command that
// hangs; a third one ends it for good, for a command that takes no
// interrupt.
// While the command runs, a full redraw that falls due (the last command's
// output) and the cells left for later are drawn when they are due, not
// only after this command, the attributes the normal ones after them.
int DosWaitCommand(int& exitStatus) {
  int result;
  for (;;) {
    PresentScreenSoon(true);
    result = HostWaitInterpreter(gBreaksSeen, exitStatus,
                                 SoonerOf(FullRedrawDueIn(), PendingPresentDueIn()));
    if (result != kDosCommandRunning) {
      BackFromCommand();
      return result;
    }
    if (HostBreakCount() > gBreaksSeen) break;
  }
  const int breaks = HostBreakCount();
  if (gBreaksSeen > 0) HostInterruptInterpreter(breaks >= 3);
  gBreaksSeen = breaks;
  return result;
}

bool DosMayHandToPacker(const std::string& path, DosHandle archive) {
  const FileSlot* file = FindOpenFile(archive);
  return file != nullptr && HostMayHandToPacker(path, file->Fd);
}

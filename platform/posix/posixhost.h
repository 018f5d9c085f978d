// posixhost.h: what the POSIX files of the platform share among themselves:
// the break flag, the errno table, the terminal modes and terminfo. Only
// files in platform/posix include it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/host.h"

// ---- Break requests (process.cpp) ------------------------------------------

// Counted up by the SIGINT, SIGTERM and SIGHUP handlers.
extern volatile sig_atomic_t gPosixBreaks;

// For a wait that a signal interrupted: true when it must end, since a break
// is pending (and CheckBreak did not end the process: the program takes the
// breaks itself, or the end has begun).
bool PosixInterrupted();

// For a file operation that a signal interrupted: true when it is to be made
// again. A break ends the process here (CheckBreak), except while the
// program takes the breaks itself: then the operation is made again, since
// the break will end the run in order.
bool PosixRetryAfterSignal();

// ppoll that cannot miss a break: the break signals are blocked while the
// count is tested and unblocked only inside the wait. Ends the process when a
// break is pending (as CheckBreak); during the end, and while the program
// takes the breaks itself, it returns -1 with errno EINTR instead. A null
// timeout waits without limit.
int PosixPoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout);

// A file without any write bit: it stays as it is, for root too, as a file
// with the read-only attribute does elsewhere.
inline bool PosixReadOnly(const struct stat& info) {
  return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// The break signals (SIGINT, SIGTERM, SIGHUP) as a set.
void PosixBreakSignals(sigset_t& set);

// Blocks the break signals; `previous` gets the mask to wait with (ppoll) and
// to set back afterwards.
void PosixBlockBreaks(sigset_t& previous);

// Whether SIGINT was ignored when the program started (then it stays ignored,
// also for the commands it runs).
bool PosixSigintIgnoredAtStart();

// Every change that the program makes to a signal's action goes through
// here, so that the start of a command knows which signals the program
// catches without asking the system about each one (PosixCaughtSignals).
// As sigaction; safe in a signal handler.
int PosixSetSignal(int signal, const struct sigaction* action, struct sigaction* old = nullptr);
// The same with a plain handler (or SIG_DFL, SIG_IGN) and an empty mask.
void PosixSetSignalHandler(int signal, void (*handler)(int));
// The signals that have a handler now (neither ignored nor at their
// default), asked of the system again only after a change through
// PosixSetSignal.
const std::vector<int>& PosixCaughtSignals();

// ---- Files (files.cpp) -----------------------------------------------------

// The open(2) flags of the mode.
int PosixOpenFlags(HostOpenMode mode);

// ---- The area being worked (arealock.cpp) ----------------------------------

// Where a path is opened: a directory descriptor and a name in it, for the
// *at calls. A path in the area that is being worked (the area's path and one
// name) is found through the descriptor opened when the area began; any
// other path as it stands (AT_FDCWD and the whole path).
struct PosixPlace {
  int Dir = AT_FDCWD;
  std::string Name;
  bool InArea = false;
};
// 0, or the error of the open of the area's directory when that failed as
// the area began: nothing of such an area is found by its path instead.
int PosixFindPlace(const std::string& path, PosixPlace& place);
// The descriptor of the area's directory when the path (with or without its
// closing slash) is the area that is being worked, kPosixAreaNotOpen when
// that area's directory could not be opened as it began; -1 otherwise.
constexpr int kPosixAreaNotOpen = -2;
int PosixAreaDirectory(const std::string& dir);

// ---- Files of the download areas (areafiles.cpp) ---------------------------

// Whether the name in the directory, a symbolic link, leads to a regular
// file along links that each have the owner of that file or belong to the
// user running the program (the rule the kernel applies to links in shared
// directories): a local user must not have root's packer change a file
// outside the areas.
bool PosixLinkLeadsToAFile(int dir, const std::string& name);

// Opens a file to be written (the log) with the open(2) flags: through
// symbolic links only under the rule above (a file still to be made, only
// through the running user's own links), never a directory or a file
// without write bits, emptied (O_TRUNC) only after these checks. A file that
// a root run makes gets the owner and group of its directory. 0 and the
// descriptor, or the error code.
int PosixOpenWritten(const std::string& path, int flags, int& fd);

// ---- Archives in use (fileholds.cpp) ---------------------------------------

// The descriptor is being closed: a lease it held goes with it.
void PosixForgetHold(int fd);

// ---- Whose rights a packer has (packerrights.cpp) ---------------------------

// Whether a command on the open archive runs with other rights than the
// program's: run as root, on an archive of another user's. Then `user` and
// `group` are its owner and group.
bool PosixPackerRights(HostFd archive, uid_t& user, gid_t& group);

// Whether a process of the process group waits in the open of a FIFO for
// its other end (an archive swapped for a FIFO after the check).
bool PosixPackerWaitsOnFifo(pid_t group);

// ---- Error numbers (errors.cpp) --------------------------------------------

// The program's error code for an errno value.
int PosixErrorCode(int err);

// ---- Terminal modes (terminal.cpp) -----------------------------------------

// The bytes that reset the terminal's attributes, written when the process dies.
void PosixSetEmergencyReset(const std::string& bytes);

// ---- Terminfo (terminfo.cpp) -----------------------------------------------

// Reads the terminal description for the descriptor. Returns its number of
// colours (0 when it has none), or -1 when it cannot address the cursor.
int PosixTermSetup(int fd);
std::string PosixTermCursorTo(int row, int column);  // both counted from 0
std::string PosixTermForeground(int ansiColour);
std::string PosixTermBackground(int ansiColour);
std::string PosixTermCapability(const char* name);  // "" when the terminal lacks it
bool PosixTermFlag(const char* name);
void PosixTermRelease();

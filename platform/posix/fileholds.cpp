// fileholds.cpp: archives in use, on Linux. A read lease (F_SETLEASE,
// F_RDLCK) on the checked read-only descriptor is granted only while no
// process has the file open for writing, and a write lease on the in-place
// writer's own descriptor only while no other process has it open at all.
// Another process that opens the file meanwhile breaks the lease: the
// kernel sends SIGIO and holds that open back until the lease is let go of.
// A read lease is let go of at once then (the opener may be the packer
// itself, as with an in-place "cat >>" template); a write lease only when
// the writer is done, so that nobody reads a half-written end. Without the
// right to lease (not the file's owner, no CAP_LEASE) or on a file system
// without leases, the check is skipped.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/posix/posixhost.h"

namespace {

// The descriptor that holds a lease now, and whether it has been broken.
volatile sig_atomic_t gHeldFd = -1;
volatile sig_atomic_t gReadHold = 0;
volatile sig_atomic_t gBroken = 0;
bool gHandlerSet = false;

void LeaseBroken(int) {
  const int saved = errno;
  gBroken = 1;
  if (gReadHold && gHeldFd >= 0) fcntl(gHeldFd, F_SETLEASE, F_UNLCK);
  errno = saved;
}

// SIGIO would end the process by default.
void CatchLeaseBreaks() {
  if (gHandlerSet) return;
  struct sigaction action {};
  action.sa_handler = LeaseBroken;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  PosixSetSignal(SIGIO, &action);
  gHandlerSet = true;
}

void BlockLeaseBreaks(sigset_t& previous) {
  sigset_t io;
  sigemptyset(&io);
  sigaddset(&io, SIGIO);
  sigprocmask(SIG_BLOCK, &io, &previous);
}

}  // namespace

int HostHoldFile(HostFd fd, bool write) {
  CatchLeaseBreaks();
  const int d = static_cast<int>(fd);
  sigset_t previous;
  BlockLeaseBreaks(previous);
  gBroken = 0;
  gReadHold = write ? 0 : 1;
  int result = 0;
  if (fcntl(d, F_SETLEASE, write ? F_WRLCK : F_RDLCK) == 0) {
    gHeldFd = d;
  } else if (errno == EAGAIN || errno == EBUSY) {
    result = kDosFileInUse;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

int HostReleaseFile(HostFd fd) {
  const int d = static_cast<int>(fd);
  if (gHeldFd != d) return 0;
  sigset_t previous;
  BlockLeaseBreaks(previous);
  const bool broken = gBroken != 0;
  const bool read = gReadHold != 0;
  fcntl(d, F_SETLEASE, F_UNLCK);
  gHeldFd = -1;
  gBroken = 0;
  int result = 0;
  if (broken) {
    // A read lease broken by an open for writing that is closed again (the
    // packer's own) leaves the file as no one's: granted again, it was not
    // an upload.
    result = kDosFileInUse;
    if (read && fcntl(d, F_SETLEASE, F_RDLCK) == 0) {
      fcntl(d, F_SETLEASE, F_UNLCK);
      result = 0;
    }
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

bool HostHoldBroken(HostFd fd) {
  return gHeldFd == static_cast<int>(fd) && gBroken != 0;
}

void PosixForgetHold(int fd) {
  if (gHeldFd == fd) gHeldFd = -1;
}

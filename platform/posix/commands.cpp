// commands.cpp: the interpreter started as "interpreter -c command" in a
// process group of its own, with its input from the null device and a PATH
// that holds absolute directories only. The terminal's Ctrl-C reaches only
// the program, which lets the command finish; the wait can tell a break from
// the end of the command without missing either.
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/posix/posixhost.h"

extern char** environ;

namespace {

// The interpreter that runs: its process (and process group), and whether
// SIGCHLD was blocked before it started (else it is let through again once
// the child is reaped).
pid_t gChild = -1;
bool gChildSignalBlocked = false;

// How often the wait looks whether the command waits on a FIFO, and how
// often in a row it was found doing so.
constexpr int64_t kFifoLookNanoseconds = 500000000;
int gFifoSightings = 0;
uint64_t gFifoLookedAt = 0;

// Ctrl-\ while a command runs stays with the command, as with system(3).
// The child sets SIGQUIT to its default whatever it is here, so this change
// need not go through PosixSetSignal.
struct sigaction gSavedQuit {};

void IgnoreQuit() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGQUIT, &ignore, &gSavedQuit);
}

void RestoreQuit() {
  sigaction(SIGQUIT, &gSavedQuit, nullptr);
}

// The program's environment for the interpreter, with its PATH (when it
// has one) cut to the absolute directories: the program's own variables,
// and the cut PATH in `path`, which must live as long as the list.
std::vector<const char*> InterpreterEnvironment(std::string& path) {
  std::vector<const char*> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "PATH=", 5) == 0) {
      path = "PATH=" + InterpreterSearchPath(*variable + 5);
      variables.push_back(path.c_str());
    } else {
      variables.push_back(*variable);
    }
  }
  variables.push_back(nullptr);
  return variables;
}

// Starts the interpreter, as another user when `asOwner`: a process group of
// its own, the null device as its input, the signals that the program
// ignores or catches for itself back at their defaults (a SIGINT ignored
// from the start stays ignored), SIGTTOU ignored so that a command in its
// background process group can still write to a terminal set to "tostop"
// and change its modes, and, as another user, that user and its group as
// the only one, set before the interpreter starts. vfork, as posix_spawn
// does, so that a start costs no copy of the program and no stack of its
// own: the child makes only system calls and borrows the parent's memory
// until its exec, and gives back a failure through `failure`. Signals stay
// blocked until the child has put every handler of the program back to its
// default, so none runs in the child; the parent knows them already
// (PosixCaughtSignals), so the child does not ask about every signal while
// the parent waits for its exec. The parent comes back with SIGCHLD
// blocked, so that the end of the child waits for the wait (see
// HostWaitInterpreter); `childSignalBlocked` tells whether it was before.
// Returns 0 or the error number.
int Spawn(const std::string& interpreter, const std::string& command, bool asOwner, uid_t user,
          gid_t group, pid_t& child, bool& childSignalBlocked) {
  const char* argv[] = {interpreter.c_str(), "-c", command.c_str(), nullptr};
  std::string path;
  const std::vector<const char*> environment = InterpreterEnvironment(path);
  const bool keepSigintIgnored = PosixSigintIgnoredAtStart();
  const std::vector<int>& caught = PosixCaughtSignals();
  const int* caughtSignal = caught.data();
  const size_t caughtCount = caught.size();
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &previous);
  volatile int failure = 0;
  const pid_t started = vfork();
  if (started == 0) {
    int error = 0;
    for (size_t i = 0; i < caughtCount; ++i) signal(caughtSignal[i], SIG_DFL);
    if (!keepSigintIgnored) signal(SIGINT, SIG_DFL);
    for (int s : {SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
    signal(SIGTTOU, SIG_IGN);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || dup2(input, STDIN_FILENO) < 0) error = errno;
    if (input > STDIN_FILENO) close(input);
    if (error == 0 && setpgid(0, 0) != 0) error = errno;
    // The kernel's calls themselves: they change this process alone.
    if (error == 0 && asOwner && syscall(SYS_setgroups, 1, &group) != 0) error = errno;
    if (error == 0 && asOwner && syscall(SYS_setresgid, group, group, group) != 0) error = errno;
    if (error == 0 && asOwner && syscall(SYS_setresuid, user, user, user) != 0) error = errno;
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (error == 0) {
      execve(interpreter.c_str(), const_cast<char* const*>(argv),
             const_cast<char* const*>(environment.data()));
      error = errno;
    }
    failure = error;
    _exit(127);
  }
  const int forkError = started < 0 ? errno : 0;
  if (started < 0 || failure != 0) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (started < 0) return forkError;
    int status = 0;
    while (waitpid(started, &status, 0) < 0 && errno == EINTR) {
    }
    return failure;
  }
  childSignalBlocked = sigismember(&previous, SIGCHLD) == 1;
  sigset_t waiting = previous;
  sigaddset(&waiting, SIGCHLD);
  sigprocmask(SIG_SETMASK, &waiting, nullptr);
  child = started;
  return 0;
}

// The child's status once it has ended: 1 and the status, 0 while it runs,
// -1 (errno set) when it cannot be read, as when SIGCHLD was ignored and the
// system took the status away.
int Reap(int& exitStatus) {
  int status = 0;
  pid_t got;
  while ((got = waitpid(gChild, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (got == 0) return 0;
  if (got < 0) return -1;
  exitStatus = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  return 1;
}

void Forget() {
  gChild = -1;
  RestoreQuit();
}

}  // namespace

int HostStartInterpreter(const std::string& interpreter, const std::string& command,
                         HostFd archive) {
  IgnoreQuit();
  pid_t child = -1;
  uid_t user = 0;
  gid_t group = 0;
  const bool asOwner = PosixPackerRights(archive, user, group);
  if (int error = Spawn(interpreter, command, asOwner, user, group, child, gChildSignalBlocked)) {
    RestoreQuit();
    return PosixErrorCode(error);
  }
  gChild = child;
  gFifoSightings = 0;
  gFifoLookedAt = HostMilliseconds();
  return 0;
}

// SIGCHLD stays blocked from the start of the child until it is reaped, so
// its end is kept for the wait; the break signals are blocked too while the
// count and the child are looked at. Both are taken inside the wait
// (sigtimedwait), so neither a break nor the end of the child slips in
// between. A break taken there is counted as its handler would have.
int HostWaitInterpreter(int seenBreaks, int& exitStatus, int64_t timeoutMilliseconds) {
  if (gChild < 0) return PosixErrorCode(ECHILD);
  const uint64_t deadline =
      timeoutMilliseconds < 0 ? 0 : HostMilliseconds() + static_cast<uint64_t>(timeoutMilliseconds);
  sigset_t waitFor;
  PosixBreakSignals(waitFor);
  sigaddset(&waitFor, SIGCHLD);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &waitFor, &previous);
  // Where SIGCHLD was let through meanwhile, its signal may be gone: the
  // wait looks at the child first.
  bool look = sigismember(&previous, SIGCHLD) != 1;
  bool ended = false;
  int result = kDosCommandRunning;
  for (;;) {
    if (look) {
      look = false;
      const int reaped = Reap(exitStatus);
      if (reaped != 0) {
        result = reaped > 0 ? 0 : PosixErrorCode(errno);
        ended = true;
        break;
      }
    }
    if (gPosixBreaks > seenBreaks) break;
    // The wait wakes up now and then to look whether the command waits on
    // a FIFO.
    int64_t left = kFifoLookNanoseconds;
    if (timeoutMilliseconds >= 0) {
      const uint64_t now = HostMilliseconds();
      if (now >= deadline) break;
      const int64_t untilDeadline = static_cast<int64_t>(deadline - now) * 1000000;
      if (untilDeadline < left) left = untilDeadline;
    }
    const struct timespec step {
      static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)
    };
    siginfo_t info;
    const int taken = sigtimedwait(&waitFor, &info, &step);
    if (taken == SIGCHLD) {
      look = true;
    } else if (taken > 0) {
      gPosixBreaks = gPosixBreaks + 1;
    } else if (errno == EAGAIN) {
      look = true;
      // A packer that waits in the open of a FIFO (an archive swapped for
      // one after the check) would wait for ever: seen twice, half a second
      // or more apart, it is ended.
      const uint64_t now = HostMilliseconds();
      if (now - gFifoLookedAt >= kFifoLookNanoseconds / 1000000) {
        gFifoLookedAt = now;
        gFifoSightings = PosixPackerWaitsOnFifo(gChild) ? gFifoSightings + 1 : 0;
        if (gFifoSightings >= 2) kill(-gChild, SIGKILL);
      }
    }
    // EINTR: another signal's handler ran (a broken lease).
  }
  if (ended) {
    if (!gChildSignalBlocked) sigdelset(&previous, SIGCHLD);
    Forget();
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return result;
}

// A command stopped (by SIGTTIN, say) takes the interrupt once it goes on.
void HostInterruptInterpreter(bool hard) {
  if (gChild < 0) return;
  kill(-gChild, hard ? SIGKILL : SIGINT);
  if (!hard) kill(-gChild, SIGCONT);
}

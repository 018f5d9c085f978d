// commands.cpp: the shell's quoting for commands, and the interpreter
// started as "interpreter -c command" in a process group of its own, with its
// input from the null device and a PATH that holds absolute directories
// only. The terminal's Ctrl-C reaches only the program, which lets the
// command finish; the wait can tell a break from the end of the command
// without missing either.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/commandquoting.h"
#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/posix/posixhost.h"

extern char** environ;

namespace {

// Without a descriptor for the child (a kernel before 5.3), the wait looks
// at the child this often.
constexpr long kPollNanoseconds = 20000000;

// The interpreter that runs: its process (and process group) and the
// descriptor that becomes readable when it ends.
pid_t gChild = -1;
int gChildFd = -1;

// How often the wait looks whether the command waits on a FIFO, and how
// often in a row it was found doing so.
constexpr int64_t kFifoLookNanoseconds = 500000000;
int gFifoSightings = 0;
uint64_t gFifoLookedAt = 0;

// Ctrl-\ while a command runs stays with the command, as with system(3).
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
// has one) cut to the absolute directories.
std::vector<std::string> InterpreterEnvironment() {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "PATH=", 5) == 0) {
      variables.push_back("PATH=" + InterpreterSearchPath(*variable + 5));
    } else {
      variables.emplace_back(*variable);
    }
  }
  return variables;
}

// Starts the interpreter; returns posix_spawn's error number (glibc reports a
// failed exec there too). The child gets back the default actions of the
// signals that the program ignores for itself (a SIGINT ignored from the
// start stays ignored); SIGTTOU is ignored for it, so that a command in its
// background process group can still write to a terminal set to "tostop"
// and change its modes.
int Spawn(const std::string& interpreter, const std::string& command, pid_t& child) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  if (!PosixSigintIgnoredAtStart()) sigaddset(&defaults, SIGINT);
  for (int signal : {SIGQUIT, SIGPIPE}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction savedTtou {};
  sigaction(SIGTTOU, &ignore, &savedTtou);
  const char* argv[] = {interpreter.c_str(), "-c", command.c_str(), nullptr};
  const std::vector<std::string> variables = InterpreterEnvironment();
  std::vector<const char*> environment;
  for (const std::string& variable : variables) environment.push_back(variable.c_str());
  environment.push_back(nullptr);
  const int result =
      posix_spawn(&child, interpreter.c_str(), &actions, &attributes,
                  const_cast<char* const*>(argv), const_cast<char* const*>(environment.data()));
  sigaction(SIGTTOU, &savedTtou, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

// Starts the interpreter as another user, as Spawn does otherwise: a
// process group of its own, the null device as input, the same signal
// dispositions, and the user, its group as the only one, set before the
// interpreter starts. vfork, as posix_spawn does, so that a start costs no
// copy of the program: the child makes only system calls and borrows the
// parent's memory until its exec, and gives back a failure through
// `failure`. Signals stay blocked until the child has put every handler of
// the program back to its default, so none runs in the child.
int SpawnAs(const std::string& interpreter, const std::string& command, uid_t user, gid_t group,
            pid_t& child) {
  const char* argv[] = {interpreter.c_str(), "-c", command.c_str(), nullptr};
  const std::vector<std::string> variables = InterpreterEnvironment();
  std::vector<const char*> environment;
  for (const std::string& variable : variables) environment.push_back(variable.c_str());
  environment.push_back(nullptr);
  const bool keepSigintIgnored = PosixSigintIgnoredAtStart();
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &previous);
  volatile int failure = 0;
  const pid_t started = vfork();
  if (started == 0) {
    int error = 0;
    for (int s = 1; s < NSIG; ++s) {
      struct sigaction now {};
      if (sigaction(s, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
      if (now.sa_handler != SIG_DFL) signal(s, SIG_DFL);
    }
    if (!keepSigintIgnored) signal(SIGINT, SIG_DFL);
    for (int s : {SIGQUIT, SIGPIPE}) signal(s, SIG_DFL);
    signal(SIGTTOU, SIG_IGN);
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || dup2(input, STDIN_FILENO) < 0) error = errno;
    if (input > STDIN_FILENO) close(input);
    if (error == 0 && setpgid(0, 0) != 0) error = errno;
    // The kernel's calls themselves: they change this process alone.
    if (error == 0 && syscall(SYS_setgroups, 1, &group) != 0) error = errno;
    if (error == 0 && syscall(SYS_setresgid, group, group, group) != 0) error = errno;
    if (error == 0 && syscall(SYS_setresuid, user, user, user) != 0) error = errno;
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
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (started < 0) return forkError;
  child = started;
  if (failure != 0) {
    int status = 0;
    while (waitpid(started, &status, 0) < 0 && errno == EINTR) {
    }
    return failure;
  }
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
  if (gChildFd >= 0) close(gChildFd);
  gChildFd = -1;
  gChild = -1;
  RestoreQuit();
}

}  // namespace

int DosJoinCommand(const std::vector<DosCommandPiece>& pieces, std::string& command) {
  return JoinShellCommand(pieces, command);
}

bool HostIsAbsolutePath(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

char HostSearchPathSeparator() {
  return ':';
}

int HostStartInterpreter(const std::string& interpreter, const std::string& command,
                         HostFd archive) {
  IgnoreQuit();
  pid_t child = -1;
  uid_t user = 0;
  gid_t group = 0;
  const bool asOwner = PosixPackerRights(archive, user, group);
  if (int error = asOwner ? SpawnAs(interpreter, command, user, group, child)
                          : Spawn(interpreter, command, child)) {
    RestoreQuit();
    return PosixErrorCode(error);
  }
  gChild = child;
  gFifoSightings = 0;
  gFifoLookedAt = HostMilliseconds();
  // A pidfd is opened with FD_CLOEXEC.
  gChildFd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  return 0;
}

// The break signals are blocked while the count and the child are looked
// at, and unblocked only inside the wait, so neither a break nor the end of
// the child slips in between.
int HostWaitInterpreter(int seenBreaks, int& exitStatus, int64_t timeoutMilliseconds) {
  if (gChild < 0) return PosixErrorCode(ECHILD);
  const uint64_t deadline =
      timeoutMilliseconds < 0 ? 0 : HostMilliseconds() + static_cast<uint64_t>(timeoutMilliseconds);
  sigset_t previous;
  PosixBlockBreaks(previous);
  int result = kDosCommandRunning;
  for (;;) {
    const int reaped = Reap(exitStatus);
    if (reaped != 0) {
      result = reaped > 0 ? 0 : PosixErrorCode(errno);
      Forget();
      break;
    }
    if (gPosixBreaks > seenBreaks) break;
    // Without a descriptor that tells of the end, the wait looks again
    // every step.
    int64_t left = gChildFd >= 0 ? -1 : kPollNanoseconds;
    if (timeoutMilliseconds >= 0) {
      const uint64_t now = HostMilliseconds();
      if (now >= deadline) break;
      const int64_t untilDeadline = static_cast<int64_t>(deadline - now) * 1000000;
      if (left < 0 || untilDeadline < left) left = untilDeadline;
    }
    struct pollfd ended {
      gChildFd, POLLIN, 0
    };
    // The wait wakes up now and then to look whether the command waits on
    // a FIFO.
    if (gChildFd >= 0 && (left < 0 || left > kFifoLookNanoseconds)) left = kFifoLookNanoseconds;
    const struct timespec step {
      static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)
    };
    const int woken = ppoll(gChildFd >= 0 ? &ended : nullptr, gChildFd >= 0 ? 1 : 0,
                            left >= 0 ? &step : nullptr, &previous);
    // A packer that waits in the open of a FIFO (an archive swapped for one
    // after the check) would wait for ever: seen twice, half a second or
    // more apart, it is ended.
    const uint64_t now = HostMilliseconds();
    if (woken == 0 && gChildFd >= 0 && now - gFifoLookedAt >= kFifoLookNanoseconds / 1000000) {
      gFifoLookedAt = now;
      gFifoSightings = PosixPackerWaitsOnFifo(gChild) ? gFifoSightings + 1 : 0;
      if (gFifoSightings >= 2) kill(-gChild, SIGKILL);
    }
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

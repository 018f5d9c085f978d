// commands.cpp: the shell's quoting for commands, and starting the interpreter as
// "interpreter -c command", the way system(3) does: Ctrl-C left to the child,
// input from the null device.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "platform/commandquoting.h"
#include "platform/dosservices.h"
#include "platform/posix/posixhost.h"

extern char** environ;

namespace {

// Ignores Ctrl-C and Ctrl-\ while a command runs; the saved actions come back
// afterwards.
struct IgnoredSignals {
  struct sigaction Interrupt {};
  struct sigaction Quit {};
};

IgnoredSignals IgnoreKeyboardSignals() {
  IgnoredSignals saved;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved.Interrupt);
  sigaction(SIGQUIT, &ignore, &saved.Quit);
  return saved;
}

void RestoreKeyboardSignals(const IgnoredSignals& saved) {
  sigaction(SIGINT, &saved.Interrupt, nullptr);
  sigaction(SIGQUIT, &saved.Quit, nullptr);
}

// Starts the interpreter; returns posix_spawn's error number (glibc reports a
// failed exec there too).
int Spawn(const std::string& interpreter, const std::string& command, pid_t& child) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  if (!PosixSigintIgnoredAtStart()) sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);  // ignored by the program, not by its commands
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  const char* argv[] = {interpreter.c_str(), "-c", command.c_str(), nullptr};
  const int result = posix_spawnp(&child, interpreter.c_str(), &actions, &attributes,
                                  const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return result;
}

// Waits for the child; a break meanwhile is handled after it has ended.
int WaitFor(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

int DosJoinCommand(const std::vector<DosCommandPiece>& pieces, std::string& command) {
  return JoinShellCommand(pieces, command);
}

int HostRunInterpreter(const std::string& interpreter, const std::string& command,
                       int& exitStatus) {
  const IgnoredSignals saved = IgnoreKeyboardSignals();
  pid_t child = 0;
  const int spawnError = Spawn(interpreter, command, child);
  if (spawnError == 0) exitStatus = WaitFor(child);
  RestoreKeyboardSignals(saved);
  return spawnError == 0 ? 0 : PosixErrorCode(spawnError);
}

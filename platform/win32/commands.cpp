// commands.cpp: cmd.exe's quoting for commands, and the interpreter started
// as `"interpreter" /V:OFF /S /C "command"` in a process group of its own,
// with its input from the null device. The console's Ctrl-C reaches only the
// program, which lets the command finish.
#include <string>

#include "platform/commandquoting.h"
#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

namespace {

// A handle of ours that the child may inherit, or none.
HANDLE Inheritable(HANDLE handle) {
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return nullptr;
  HANDLE copy = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

void CloseIfOpen(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

// The interpreter that runs, and the job that holds it with everything it
// starts (none when the job could not be made).
PROCESS_INFORMATION gChild{};
HANDLE gJob = nullptr;

void Forget() {
  CloseIfOpen(gChild.hProcess);
  CloseIfOpen(gChild.hThread);
  gChild = PROCESS_INFORMATION{};
  CloseIfOpen(gJob);
  gJob = nullptr;
}

// Starts the interpreter in a process group of its own, which does not take
// the console's Ctrl-C, suspended until it is in its job. Returns 0 or the
// error code.
int Start(const std::wstring& interpreter, std::wstring commandLine) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  HANDLE output = Inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
  HANDLE errors = Inheritable(GetStdHandle(STD_ERROR_HANDLE));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input == INVALID_HANDLE_VALUE ? nullptr : input;
  startup.hStdOutput = output;
  startup.hStdError = errors;
  // The child gets the system's handling of critical disk errors back.
  const BOOL started =
      CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED,
                     nullptr, nullptr, &startup, &gChild);
  const int error = started ? 0 : Win32LastError();
  CloseIfOpen(input);
  CloseIfOpen(output);
  CloseIfOpen(errors);
  if (!started) {
    gChild = PROCESS_INFORMATION{};
    return error;
  }
  gJob = CreateJobObjectW(nullptr, nullptr);
  if (gJob != nullptr && !AssignProcessToJobObject(gJob, gChild.hProcess)) {
    CloseHandle(gJob);
    gJob = nullptr;
  }
  ResumeThread(gChild.hThread);
  return 0;
}

}  // namespace

int DosJoinCommand(const std::vector<DosCommandPiece>& pieces, std::string& command) {
  return JoinCmdCommand(pieces, command);
}

int HostStartInterpreter(const std::string& interpreter, const std::string& command) {
  const std::wstring program = Win32Wide(interpreter);
  // /S: cmd.exe strips exactly the outer pair of quotes and keeps the rest.
  // /V:OFF: "!" in a name stays a character even where delayed expansion is
  // switched on for every cmd.exe.
  const std::wstring commandLine =
      L"\"" + program + L"\" /V:OFF /S /C \"" + Win32Wide(command) + L"\"";
  return Start(program, commandLine);
}

// The break count is looked at before every wait, and every break sets the
// event the wait waits on, so no break slips in between.
int HostWaitInterpreter(int seenBreaks, int& exitStatus, int64_t timeoutMilliseconds) {
  if (gChild.hProcess == nullptr) return ERROR_INVALID_HANDLE;
  const uint64_t deadline =
      timeoutMilliseconds < 0 ? 0 : HostMilliseconds() + static_cast<uint64_t>(timeoutMilliseconds);
  for (;;) {
    if (HostBreakCount() > seenBreaks) return kDosCommandRunning;
    DWORD wait = INFINITE;
    if (timeoutMilliseconds >= 0) {
      const uint64_t now = HostMilliseconds();
      if (now >= deadline) return kDosCommandRunning;
      wait = static_cast<DWORD>(deadline - now);
    }
    // Before the start of the process there is no break to wait for.
    HANDLE waitFor[2] = {gChild.hProcess, Win32BreakArrived()};
    const DWORD woke = WaitForMultipleObjects(waitFor[1] != nullptr ? 2 : 1, waitFor, FALSE, wait);
    if (woke == WAIT_OBJECT_0 + 1 || woke == WAIT_TIMEOUT) continue;
    int result = 0;
    DWORD status = 0;
    if (woke != WAIT_OBJECT_0) {
      result = Win32LastError();
    } else if (GetExitCodeProcess(gChild.hProcess, &status)) {
      exitStatus = static_cast<int>(status);
    } else {
      result = Win32LastError();
    }
    Forget();
    return result;
  }
}

// Ctrl-Break is the console's interrupt that a process group can be sent;
// for good, the job ends the interpreter and everything it started.
void HostInterruptInterpreter(bool hard) {
  if (gChild.hProcess == nullptr) return;
  if (!hard) {
    GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, gChild.dwProcessId);
  } else if (gJob == nullptr || !TerminateJobObject(gJob, 255)) {
    TerminateProcess(gChild.hProcess, 255);
  }
}

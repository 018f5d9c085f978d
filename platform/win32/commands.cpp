// commands.cpp: cmd.exe's quoting for commands, and starting the interpreter as
// `"interpreter" /V:OFF /S /C "command"`: Ctrl-C left to the child, input
// from the null device.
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

// Starts the interpreter and waits for it. Returns 0 or the error code.
int StartAndWait(const std::wstring& interpreter, std::wstring commandLine, int& exitStatus) {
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
  PROCESS_INFORMATION child{};
  // The child gets the system's handling of critical disk errors back.
  const BOOL started =
      CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                     CREATE_DEFAULT_ERROR_MODE, nullptr, nullptr, &startup, &child);
  const int error = started ? 0 : Win32LastError();
  CloseIfOpen(input);
  CloseIfOpen(output);
  CloseIfOpen(errors);
  if (!started) return error;
  WaitForSingleObject(child.hProcess, INFINITE);
  DWORD status = 0;
  if (GetExitCodeProcess(child.hProcess, &status)) exitStatus = static_cast<int>(status);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return 0;
}

}  // namespace

int DosJoinCommand(const std::vector<DosCommandPiece>& pieces, std::string& command) {
  return JoinCmdCommand(pieces, command);
}

int HostRunInterpreter(const std::string& interpreter, const std::string& command,
                       int& exitStatus) {
  const std::wstring program = Win32Wide(interpreter);
  // /S: cmd.exe strips exactly the outer pair of quotes and keeps the rest.
  // /V:OFF: "!" in a name stays a character even where delayed expansion is
  // switched on for every cmd.exe.
  const std::wstring commandLine =
      L"\"" + program + L"\" /V:OFF /S /C \"" + Win32Wide(command) + L"\"";
  Win32SetCommandRunning(true);
  const int error = StartAndWait(program, commandLine, exitStatus);
  Win32SetCommandRunning(false);
  return error;
}

// commands.cpp: commands joined by cmd.exe's quoting, and the interpreter
// started as `"interpreter" /V:OFF /S /C "command"` in a process group of its
// own, with its input from the null device. The console's Ctrl-C reaches only the
// program, which lets the command finish. cmd.exe looks for a command in the
// current directory before PATH, and the current directory may be a
// download area, where an uploaded ZIP.BAT would stand in for the sysop's
// zip: its environment tells it not to (NoDefaultCurrentDirectoryInExePath),
// and its PATH holds only absolute directories. Wine's cmd.exe does not know
// that variable and looks in the current directory all the same; under wine
// the interpreter starts in the system directory, which no uploader can
// write, and gets every path of a macro value whole.
#include <algorithm>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/commandquoting.h"
#include "platform/dosservices.h"
#include "platform/host.h"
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

// Whether the program runs under wine, whose ntdll says so.
bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The directory the interpreter starts in: the program's current one (none
// given), or under wine the system directory. False when that cannot be
// found.
bool StartDirectory(std::wstring& directory) {
  directory.clear();
  if (!UnderWine()) return true;
  std::wstring system(MAX_PATH, L'\0');
  const UINT length = GetSystemDirectoryW(system.data(), static_cast<UINT>(system.size()));
  if (length == 0 || length >= system.size()) return false;
  directory.assign(system.data(), length);
  return true;
}

// A relative path of a macro value made whole against the program's current
// directory, for an interpreter that starts elsewhere. The null device and
// an absolute path stay as they are.
std::string WholePath(const std::string& value) {
  if (value.empty() || HostIsAbsolutePath(value) || _stricmp(value.c_str(), "NUL") == 0) {
    return value;
  }
  const std::wstring relative = Win32Wide(value);
  const DWORD size = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  if (size == 0) return value;
  std::wstring whole(size, L'\0');
  const DWORD length = GetFullPathNameW(relative.c_str(), size, whole.data(), nullptr);
  if (length == 0 || length >= size) return value;
  whole.resize(length);
  return Win32DosPath(whole);
}

// The name of an environment entry: up to the "=" that does not begin it
// (the current directories of the drives are kept as "=C:=C:\DIR").
std::wstring VariableName(const std::wstring& entry) {
  return entry.substr(0, entry.find(L'=', 1));
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return _wcsicmp(a.c_str(), b.c_str()) == 0;
}

// The program's environment for the interpreter, as the block that
// CreateProcessW takes: PATH cut to its absolute directories, and
// NoDefaultCurrentDirectoryInExePath set. The entries stay sorted by name,
// as Windows keeps them.
std::wstring InterpreterEnvironment() {
  std::vector<std::wstring> entries;
  if (LPWCH block = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      entries.emplace_back(entry);
    }
    FreeEnvironmentStringsW(block);
  }
  const std::wstring noCurrent = L"NoDefaultCurrentDirectoryInExePath";
  std::vector<std::wstring> kept;
  for (const std::wstring& entry : entries) {
    const std::wstring name = VariableName(entry);
    if (SameName(name, noCurrent)) continue;
    if (SameName(name, L"PATH") && name.size() < entry.size()) {
      std::string path;
      Win32Narrow(entry.substr(name.size() + 1), path);
      kept.push_back(name + L"=" + Win32Wide(InterpreterSearchPath(path)));
    } else {
      kept.push_back(entry);
    }
  }
  kept.push_back(noCurrent + L"=1");
  std::stable_sort(kept.begin(), kept.end(), [](const std::wstring& a, const std::wstring& b) {
    return _wcsicmp(VariableName(a).c_str(), VariableName(b).c_str()) < 0;
  });
  std::wstring environment;
  for (const std::wstring& entry : kept) {
    environment += entry;
    environment.push_back(L'\0');
  }
  environment.push_back(L'\0');
  return environment;
}

// Starts the interpreter in a process group of its own, which does not take
// the console's Ctrl-C, suspended until it is in its job. Returns 0 or the
// error code.
int Start(const std::wstring& interpreter, std::wstring commandLine) {
  std::wstring directory;
  if (!StartDirectory(directory)) return Win32LastError();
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
  std::wstring environment = InterpreterEnvironment();
  // The child gets the system's handling of critical disk errors back.
  const BOOL started = CreateProcessW(
      interpreter.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
      CREATE_DEFAULT_ERROR_MODE | CREATE_NEW_PROCESS_GROUP | CREATE_SUSPENDED |
          CREATE_UNICODE_ENVIRONMENT,
      environment.data(), directory.empty() ? nullptr : directory.c_str(), &startup, &gChild);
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

int Win32JoinCommand(const std::vector<DosCommandPiece>& pieces, std::string& command) {
  if (!UnderWine()) return JoinCmdCommand(pieces, command);
  std::vector<DosCommandPiece> whole = pieces;
  for (DosCommandPiece& piece : whole) {
    if (piece.IsValue) piece.Text = WholePath(piece.Text);
  }
  return JoinCmdCommand(whole, command);
}

int HostStartInterpreter(const std::string& interpreter, const std::string& command, HostFd) {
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

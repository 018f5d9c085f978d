// process.cpp: the start of the process on Windows: arguments, environment,
// the console's break events, and the load address for the run-time error
// record.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dosservices.h"
#include "platform/win32/win32host.h"

#include <shellapi.h>  // after windows.h, which it builds on

namespace {

// How long the handler of a closing console holds the process, so that the
// main thread can end it in order first.
constexpr DWORD kCloseGraceMs = 4000;

volatile LONG gBreaks = 0;
HANDLE gBreakEvent = nullptr;    // set from the first break on
HANDLE gBreakArrived = nullptr;  // set at every break, taken by one wait

void RequestBreak() {
  InterlockedIncrement(&gBreaks);
  if (gBreakEvent != nullptr) SetEvent(gBreakEvent);
  if (gBreakArrived != nullptr) SetEvent(gBreakArrived);
}

// Runs on a thread of its own. Ctrl-C and Ctrl-Break are breaks, also while
// a command runs (the command, in a process group of its own, does not take
// Ctrl-C). A closing console is one too, and the handler holds the process
// for a while, so that the main thread can end the run in order first.
BOOL WINAPI BreakHandler(DWORD event) {
  RequestBreak();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) Sleep(kCloseGraceMs);
  return TRUE;
}

std::wstring FromAnsi(const char* text) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
  wide.resize(static_cast<size_t>(size - 1));
  return wide;
}

std::string ToAnsi(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return std::string();
  std::string narrow(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), size, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(size - 1));
  return narrow;
}

}  // namespace

// The arguments in code page 437. The C runtime hands them over in the ANSI
// code page, which may have lost characters; when they are the process's own,
// the UTF-16 command line gives them whole.
std::vector<std::string> HostArguments(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(FromAnsi(argv[i]));
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
    bool same = count == argc;
    for (int i = 0; same && i < count; ++i) same = ToAnsi(wide[i]) == argv[i];
    if (same) arguments.assign(wide, wide + count);
    LocalFree(wide);
  }
  std::vector<std::string> kept;
  for (const std::wstring& argument : arguments) kept.push_back(Win32DosPath(argument));
  return kept;
}

HANDLE Win32BreakEvent() {
  return gBreakEvent;
}

HANDLE Win32BreakArrived() {
  return gBreakArrived;
}

int HostBreakCount() {
  return static_cast<int>(InterlockedCompareExchange(&gBreaks, 0, 0));
}

[[noreturn]] void HostExit(int code) {
  std::exit(code);
}

void HostStartProcess() {
  // A drive that is not ready fails the call instead of asking the operator.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  gBreakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gBreakArrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  SetConsoleCtrlHandler(BreakHandler, TRUE);
}

// Relative to the program's load address, as the linker map and addr2line
// (after adding the image base) count.
uintptr_t HostProgramBase() {
  return reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr));
}

bool HostProgramPath(std::string& program) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return false;
    if (length < path.size()) {
      path.resize(length);
      program = Win32DosPath(path);
      return true;
    }
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> HostGetEnv(const char* name) {
  const std::wstring wideName = Win32Wide(name);
  SetLastError(ERROR_SUCCESS);
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string();
  }
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  value.resize(length < size ? length : 0);
  std::string narrow;
  Win32Narrow(value, narrow);
  return narrow;
}

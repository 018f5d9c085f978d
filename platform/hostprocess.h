// hostprocess.h: what the shared end of the process (exitchain.cpp) and each
// host's process.cpp ask of each other. Only files in platform/ include it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// ---- Provided by each host ---------------------------------------------------

// Ends the process as DosExit(255) when a break is pending. Does nothing once
// the end of the process has begun, so that exit handlers can still use files.
void HostCheckBreak();

// The last screen at the end: drawn and the terminal given back, or printed
// as text (renderer.cpp).
void HostFinishScreen();

// The address the place of a run-time error is counted from: where the
// program was loaded.
uintptr_t HostProgramBase();

// ---- Provided by exitchain.cpp ---------------------------------------------

bool ProcessEnding();  // the end of the process has begun

// Makes a return from main end the process through the exit handlers and the
// last screen too. DosInit calls it.
void EndThroughHandlersAtExit();

// The program name and the arguments, as DosInit found them.
void SetProgramArguments(std::vector<std::string> arguments);
std::string ProgramNameArgument();  // "" when there is none

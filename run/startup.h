// startup.h: the program's entry point and the order of a run.
#pragma once

#include <string>

// The directory of the program itself, with its closing separator.
extern std::string ProgramDir;

// Opens the banner file for reading and closes it again: whether it can be opened.
bool CheckBanner();

// The stops before the pass: message centred on row 2 in magenta, cursor,
// a short pause, exit code 1.
[[noreturn]] void StopWithMessage(const std::string& message, int cursorColumn, int cursorRow);
[[noreturn]] void StopNoPackers();

// The main sequence; does not return.
[[noreturn]] void RunPennonix(int argc, char** argv);

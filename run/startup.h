// startup.h: the program's entry point and the order of a run.
#pragma once

// Opens the banner file for reading and closes it again: whether it can be opened.
bool CheckBanner();

// The main sequence; does not return.
[[noreturn]] void RunPennonix(int argc, char** argv);

// startup.h: the program's entry point and the order of a run.
#pragma once

// Reads the configuration file that the command line names, or ends the
// program with exit code 1 when it cannot be opened.
void ReadConfig();

// The main sequence; does not return.
[[noreturn]] void RunPennonix(int argc, char** argv);

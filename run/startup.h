// startup.h: the program's entry point and the order of a run.
#pragma once

// The main sequence; does not return.
[[noreturn]] void RunPennonix(int argc, char** argv);

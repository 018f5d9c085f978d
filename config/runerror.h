// runerror.h: raising a run-time error. Every subsystem may end the run
// this way; the exit handler of the error screen shows it to the operator.
#pragma once

#include <string>

// Ends the run at once with the error screen; the code becomes the exit
// status and the caller's place is shown with it.
[[noreturn]] void RunError(int code);

// RunError at the caller's place when the code of a file operation is not 0.
void CheckIo(int code);
// The same, naming the file the operation worked on.
void CheckIo(int code, const std::string& file);

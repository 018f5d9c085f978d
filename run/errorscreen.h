// errorscreen.h: run-time errors and the end-of-process handler that shows
// them to the operator.
#pragma once

#include "platform/dosservices.h"

extern DosExitHandler SavedExitHandler;

// Ends the run at once with the error screen; the code becomes the exit
// status and the caller's place is shown with it.
[[noreturn]] void RunError(int code);

// RunError at the caller's place when the code of a file operation is not 0.
void CheckIo(int code);

// The end-of-process handler: shows the error screen after a RunError and
// nothing otherwise.
void ErrorScreen();

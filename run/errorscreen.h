// errorscreen.h: the end-of-process handler that shows a run-time error to
// the operator.
#pragma once

#include "platform/dosservices.h"

extern DosExitHandler SavedExitHandler;

// The end-of-process handler: shows the error screen after a RunError and
// nothing otherwise.
void ErrorScreen();

// directorypass.h: the pass over every download directory and every
// archive in it.
#pragma once

#include "archive/passrunner.h"

// Works through every area with the runner and ends the run through it;
// does not return.
void ProcessAreas(PassRunner& runner);

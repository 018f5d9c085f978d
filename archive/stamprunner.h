// stamprunner.h: the runner of a run: it starts the packers' commands and
// the in-place writer on the archive it opened and checked, gives archives
// back their state, and counts, indexes and logs what was stamped.
#pragma once

#include "archive/passrunner.h"

PassRunner& StampRunner();

// dryrun.h: the runner of --dry-run. The pass walks the areas as a run would
// (in fast mode it reads the indexes, so only the archives that a run would
// stamp come up), but this runner starts no packer and writes no file: no
// index, no log. Instead it prints one line per command that would run, and
// a count.
#pragma once

#include "archive/passrunner.h"

// Makes the run a dry run, called after the configuration is read: nothing
// is logged. Gives the runner for the pass.
PassRunner& StartDryRun();

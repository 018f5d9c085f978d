// dryrun.h: the pass of --dry-run. It walks the areas as a run would (in
// fast mode it reads the indexes, so only the archives that a run would
// stamp come up) but starts no packer and writes no file: no index, no log.
// Instead it prints one line per command that would run, and a count.
#pragma once

#include <string>

#include "archive/packercommands.h"

extern bool DryRun;

// Makes the run a dry run; called after the configuration is read.
void StartDryRun();

// The archive that a run would hand to this command: the line of it, and,
// in fast mode, the name taken into the index in memory.
void DryRunCommand(const ExpandedCommand& command);

// The archive that a run would hand to =ZIPCOMMENT: whether its comment
// would be written, is the banner already, or what error a run would log.
void DryRunZipComment(const std::string& archive);

// What a run would show and log for an area, such as an area that does not
// exist.
void DryRunProblem(const std::string& text);

// The closing count; ends the process with exit code 0.
[[noreturn]] void FinishDryRun();

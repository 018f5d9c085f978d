// endofrun.h: the end of every run that reached the directory pass.
#pragma once

#include <cstdint>

// Shows and logs how long the pass took, closes the log and ends the
// process with the exit code; does not return.
[[noreturn]] void FinishRun(uint8_t exitCode);

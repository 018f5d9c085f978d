// mainscreen.h: the progress display of a run, painted once from a fixed
// template, and the per-packer counters drawn into it.
#pragma once

#include <cstdint>

void DrawMainScreen();
void ShowCount(uint8_t packer);

// The status field says that the run ends, after the packer that runs.
void ShowRunEnding();

// mainscreen.h: the progress display of a run, painted once from a fixed
// template, and the per-packer counters drawn into it.
#pragma once

#include <cstdint>

constexpr int kTemplateRows = 17;

// The template of rows 1-17, character and attribute per cell.
extern const uint8_t* MainTemplate();

void DrawMainScreen();
void ShowCount(uint8_t packer);

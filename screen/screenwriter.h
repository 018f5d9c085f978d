// screenwriter.h: text written straight into the cells of the 80 x 25
// screen in explicit colours, and the main screen's status field.
#pragma once

#include <cstdint>
#include <string>

void WriteAt(uint8_t column, uint8_t row, uint8_t foreground, uint8_t background,
             const std::string& text);
void WriteCentered(uint8_t row, uint8_t foreground, uint8_t background, const std::string& text);
void ShowStatus(const std::string& text);
void ClearStatus();

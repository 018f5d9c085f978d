// texthelpers.h: small stateless helpers shared by the whole program:
// cleaning configuration lines, words, upper-casing, number conversions,
// a file-exists test and the millisecond pause.
#pragma once

#include <cstdint>
#include <string>

// Capacity of a line, a path or a log line, in characters.
constexpr std::size_t kLineCapacity = 255;

// Keeps only the first `capacity` characters of a text.
std::string Cut(const std::string& text, std::size_t capacity);

void CleanLine(std::string& text);
std::string FirstWord(const std::string& text);
std::string Upcase(const std::string& text);
bool ContainsText(const std::string& text, const std::string& pattern);
std::string ShortenPath(const std::string& text, int16_t width);
std::string LongToStr(int32_t number);
int32_t StrToLong(const std::string& text);
std::string TwoDigits(uint16_t number);
std::string HexWord(uint16_t value);
bool FileExists(const std::string& path);
void Wait(uint16_t milliseconds);

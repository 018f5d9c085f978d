// nameset.h: the names of one directory's index, held in little memory for
// fast lookups: each name's bytes once, one after the other in blocks (a
// length byte, then the name), and an open-addressing table of where each
// one starts. Each name's bytes and one more, and 5 to 10 bytes per name for
// the table, whatever the number of names; a lookup costs the same for any
// number.
// Names compare as the file system compares them (DosNameKey).
#pragma once

#include <cstdint>
#include <string>

// Forgets every name. The memory a small set needs is kept for the next
// one; the rest is given back.
void ClearNameSet();
// Adds a name of 1 to 255 bytes unless the set holds it already.
void AddToNameSet(const std::string& name);
bool NameSetHolds(const std::string& name);
// How many names the set holds.
uint32_t NameSetCount();

// Goes through the names in the order in which they were added: start with
// a cursor of 0; false after the last one.
bool NextInNameSet(uint32_t& cursor, std::string& name);

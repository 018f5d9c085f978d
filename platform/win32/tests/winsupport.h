// winsupport.h: helpers of the Windows tests: the scratch directory and file
// helpers of all tests, and file attributes set through cmd.exe's attrib.
#pragma once

#include <cstdlib>
#include <string>

#include "tests/tempdir.h"

// Sets or clears attributes through attrib, e.g. "+h" or "+r +s".
inline void Attrib(const std::string& path, const std::string& change) {
  std::system(("attrib " + change + " \"" + path + "\" >NUL").c_str());
}

// namedfiles.cpp: the services on a file's name, for every host: its
// attributes, erase and rename, each after the break check.
#include <string>

#include "platform/dosservices.h"
#include "platform/host.h"
#include "platform/openfiles.h"

int DosGetAttributes(const std::string& path, uint16_t& attributes) {
  CheckBreak();
  return HostGetAttributes(path, attributes);
}

// A failed erase names its file in the run-time error.
int DosErase(const std::string& path) {
  CheckBreak();
  return NoteFailure(path, HostErase(path));
}

int DosRename(const std::string& from, const std::string& to) {
  CheckBreak();
  return HostRename(from, to);
}

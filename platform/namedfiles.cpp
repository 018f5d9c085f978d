// namedfiles.cpp: the services on a file's name, for every host: its
// attributes, erase and rename, each after the break check.
#include <string>

#include "platform/dosservices.h"
#include "platform/host.h"

int DosGetAttributes(const std::string& path, uint16_t& attributes) {
  CheckBreak();
  return HostGetAttributes(path, attributes);
}

int DosErase(const std::string& path) {
  CheckBreak();
  return HostErase(path);
}

int DosRename(const std::string& from, const std::string& to) {
  CheckBreak();
  return HostRename(from, to);
}

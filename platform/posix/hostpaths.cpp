// hostpaths.cpp: the POSIX conventions for paths, names, commands,
// arguments and bad arguments. No call of the system here: the host held in
// memory keeps these conventions too, from this file.
#include <cerrno>
#include <string>
#include <vector>

#include "platform/commandquoting.h"
#include "platform/host.h"

// Only the slash ends a directory. Names that begin with a dot are hidden and
// never found, so they need no rule of their own. Names keep their letter
// case.
const HostConventions kHostConventions = {
    '/', "/", "/dev/null", "/bin/sh", ':', nullptr, nullptr, JoinShellCommand, true,
};

bool HostIsAbsolutePath(const std::string& path) {
  return !path.empty() && path[0] == '/';
}

std::vector<std::string> HostArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// Every name that a search reports names that file: a name holds no "/".
bool HostNameLeftOut(const std::string&) {
  return false;
}

// EINVAL, which the errno table leaves as it is.
int HostBadArgument() {
  return EINVAL;
}

// posixsupport.h: helpers of the POSIX platform tests: the scratch
// directory and file helpers of all tests, and a redirection of standard
// output for death tests.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/tempdir.h"

// For a child process of a death test: standard output goes to the file (or
// to the null device), so that a terminal running the tests is not drawn on.
inline void RedirectStdout(const std::string& path = "/dev/null") {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, STDOUT_FILENO);
  close(fd);
}

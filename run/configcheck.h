// configcheck.h: the report of --check, built on what the readers of the
// configuration file and the file-area list understood.
#pragma once

// Reads the configuration and the file-area list as a run would, prints what
// they say and every finding, writes nothing and starts nothing. Ends with
// exit code 0 when a run would work as written, 1 otherwise.
[[noreturn]] void RunCheck();

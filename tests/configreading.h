// configreading.h: reads a configuration file as a run does at its start
// (the file named as the command line's operand, with the settings and the
// packers at their start values), and a file-area list. For the
// configuration tests of every host.
#pragma once

#include <string>

#include "config/arealist.h"
#include "config/configfile.h"
#include "platform/dosservices.h"
#include "run/commandline.h"
#include "run/startup.h"

inline void ReadConfigAt(std::string path) {
  char program[] = "pennonix";
  char* argv[] = {program, path.data(), nullptr};
  DosInit(2, argv);
  CommandLine = CommandLineRecord();
  ReadCommandLine();
  RunSettings = RunSettingsRecord();
  RunSettings.LogOverwrite = true;
  PackerTable = PackerTableRecord();
  ReadConfig();
}

// The list at the path, as the only one read; false when it cannot be opened.
inline bool ReadAreaListAt(const std::string& path) {
  RunSettings.AreaListPath = path;
  AreaList = AreaListRecord();
  return ReadAreaList();
}

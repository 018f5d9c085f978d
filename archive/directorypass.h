// directorypass.h: the pass over every download directory and every
// archive in it, with the state it keeps while it runs.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dosservices.h"

struct CountersRecord {
  int32_t CountFor[4] = {0, 0, 0, 0};  // packers 1..3
  int32_t OtherCount = 0;              // packers 4..10
};

struct TimeOfDay {
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
};

extern int CurrentArea;
extern DosSearch FoundFile;
extern bool AreaHeaderOpen;
extern uint8_t LastKey;
extern TimeOfDay StartTime;
extern CountersRecord Counters;

// The directory being worked on, with its closing separator.
const std::string& CurrentAreaPath();

enum class ArchiveOutcome {
  kStamped,         // the packer succeeded (the archive carries the banner)
  kAlreadyStamped,  // =ZIPCOMMENT found the banner there: nothing was written
  kFailed,          // reported as a problem; the archive is as it was
};

// Hands the found file (FoundFile in the current area) to the packer: the
// archive's state kept, the command or the in-place writer, and what a
// stamped archive gets (its state back, the counter, the index, the log).
ArchiveOutcome StampFoundArchive(int packer);

// The status field says that the run ends, after the packer that runs.
void ShowRunEnding();

// Works through every area and ends the run; does not return.
[[noreturn]] void ProcessAreas();

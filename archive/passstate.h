// passstate.h: what the pass keeps for the whole run (the counters, when it
// began, the last key, whether the area's log header is open), and the
// record of one archive on its way through the pass.
#pragma once

#include <cstdint>
#include <string>

struct CountersRecord {
  int32_t CountFor[4] = {0, 0, 0, 0};  // packers 1..3
  int32_t OtherCount = 0;              // packers 4..10
};

struct TimeOfDay {
  uint16_t Hour = 0;
  uint16_t Minute = 0;
  uint16_t Second = 0;
};

extern bool AreaHeaderOpen;
extern uint8_t LastKey;
extern TimeOfDay StartTime;
extern CountersRecord Counters;

// What a packer's command came to.
struct CommandResult {
  // Not 0: the command did not run (or ran while another process wrote the
  // archive: kDosFileInUse); the system's or the refusal's code.
  int StartError = 0;
  int Status = 0;  // the exit status of a command that ran
};

enum class ArchiveOutcome {
  kStamped,         // the packer succeeded (the archive carries the banner)
  kAlreadyStamped,  // =ZIPCOMMENT found the banner there: nothing was written
  kFailed,          // reported as a problem; the archive is as it was
};

// One archive through the pass: where it was found and under what name, its
// full path (built once, for the commands, the index, the in-place writer
// and the log), what its packer's command came to, and what the runner made
// of it.
struct ArchiveRecord {
  std::string Area;  // the directory being worked, with its closing separator
  std::string Name;  // the name the search found
  std::string Path;  // Area + Name
  CommandResult Result;
  ArchiveOutcome Outcome = ArchiveOutcome::kFailed;
};

// The record of the archive `name` found in the area `area`.
ArchiveRecord FoundArchive(const std::string& area, const std::string& name);

// passrunner.h: the one seam between the pass and what it does to the disk
// and the packers. The pass finds the areas and the archives and decides
// which packer takes which; the runner it is given does the rest. A run's
// runner (stamprunner.h) starts the commands and writes the files; the dry
// run's (dryrun.h) only says what it would do.
#pragma once

#include <cstdint>
#include <string>

#include "archive/passstate.h"

class PassRunner {
 public:
  virtual ~PassRunner() = default;
  // The fast-mode index of the area `dir` about to be searched; false when
  // the area's index cannot be used.
  virtual bool OpenAreaIndex(const std::string& dir) = 0;
  // The area's index once its search has ended or the run ends.
  virtual void CloseAreaIndex() = 0;
  // The end of the area's search, or of the run within it: what was written
  // there is made durable and recorded, before its index is closed. The
  // number of stamps that failed only then (reported as problems).
  virtual int FinishArea() = 0;
  // Hands the archive to the packer numbered `packer`; what its command came
  // to and the outcome are kept in the record.
  virtual void StampArchive(ArchiveRecord& archive, int packer) = 0;
  // A problem of the run, in the line the log gets at levels 1 and 2; its
  // names and paths are shown in code page 437.
  virtual void ReportProblem(const std::string& text) = 0;
  // The end of the pass, after its last area or on Esc; does not return.
  [[noreturn]] virtual void EndPass(uint8_t exitCode) = 0;

  // A name that is handed to nothing: the status field for the usual pause,
  // and the problem.
  void ReportInvalidName(const std::string& archive);
  // An archive that another process has open for writing (an upload still
  // arriving) is left for the next run: the status field for the usual
  // pause, and the problem.
  void ReportFileInUse(const std::string& archive);
};

// dryrun.cpp: the runner that only says what it would do. Where a run
// writes or starts something, it prints what would be done; the rest of the
// pass is the run's own.
#include "archive/dryrun.h"

#include "archive/archivestate.h"
#include "archive/packercommands.h"
#include "archive/processedindex.h"
#include "archive/zipcomment.h"
#include "config/configfile.h"
#include "config/runproblems.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"

namespace {

int32_t gCommands = 0;
int32_t gStamps = 0;  // archives whose comment =ZIPCOMMENT would write
int32_t gProblems = 0;

// What a run would show and log, such as an area that does not exist.
void DryRunProblem(const std::string& text) {
  DosPrintLine(text);
  ++gProblems;
}

// The archive that a run would hand to this command: the line of it, and,
// in fast mode, the name taken into the index in memory.
void DryRunCommand(const ArchiveRecord& archive, const ExpandedCommand& command) {
  if (command.RefusedCode != 0) {
    // The run would refuse the command, as it refuses to start it.
    DryRunProblem(DosShownName(CommandErrorLine("DOS ERROR", command.RefusedCode, command.Text)));
    return;
  }
  DosPrintLine(DosShownName(archive.Path + ": " + CommandLineFor(command)));
  ++gCommands;
  if (RunSettings.FastMode) AddToIndex(archive.Name);
}

// The archive that a run would hand to =ZIPCOMMENT: whether its comment
// would be written, is the banner already, or what error a run would log.
void DryRunZipComment(const ArchiveRecord& archive) {
  const ZipStampResult result = StampZipComment(archive.Path, true);
  switch (result.Outcome) {
    case ZipStamp::kStamped:
    case ZipStamp::kPending:
      DosPrintLine(DosShownName(archive.Path) + ": " + kZipCommentCommand +
                   ", the banner would become its comment");
      ++gStamps;
      break;
    case ZipStamp::kAlreadyStamped:
      DosPrintLine(DosShownName(archive.Path) + ": " + kZipCommentCommand +
                   ", its comment is the banner already: nothing would be written");
      break;
    case ZipStamp::kZipError:
    case ZipStamp::kDosError:
      DryRunProblem(DosShownName(CommandErrorLine(ZipStampErrorName(result), result.Code,
                                                  ZipCommentCommandFor(archive.Path))));
      return;
  }
  if (RunSettings.FastMode) AddToIndex(archive.Name);
}

// The closing count; ends the process with exit code 0.
[[noreturn]] void FinishDryRun() {
  std::string text =
      LongToStr(gCommands) + (gCommands == 1 ? " command" : " commands") + " would run";
  if (gStamps > 0) {
    text += ", " + LongToStr(gStamps) + (gStamps == 1 ? " archive" : " archives") +
            " would be stamped in place";
  }
  if (gProblems > 0) {
    text += ", " + LongToStr(gProblems) + (gProblems == 1 ? " problem" : " problems");
  }
  DosPrintLine(text + "; nothing was started or written.");
  DosExit(0);
}

class Runner : public PassRunner {
 public:
  bool OpenAreaIndex(const std::string& dir) override { return ReadIndex(dir); }

  void CloseAreaIndex() override { CloseIndex(); }

  // Nothing was written.
  int FinishArea() override { return 0; }

  void StampArchive(ArchiveRecord& archive, int packer) override {
    const PackerEntry& entry = PackerTable.Packers[packer];
    archive.Outcome = ArchiveOutcome::kFailed;
    if (entry.ZipComment) {
      DryRunZipComment(archive);
      return;
    }
    CheckedFile checked;
    const bool refused = OpenCheckedArchive(checked, archive.Path, false) != 0 ||
                         !CheckedArchiveMayGoToPacker(checked, archive.Path);
    CloseCheckedArchive(checked);
    if (refused) {
      // The run would hand this name to no packer.
      ReportInvalidName(archive.Path);
    } else {
      DryRunCommand(archive, ExpandPacker(entry, archive.Path));
    }
  }

  // A quiet run would print the problem after its last screen; a dry run
  // prints it at once.
  void ReportProblem(const std::string& text) override {
    const std::string line = DosShownName(text);
    NoteRunProblem(line);
    DryRunProblem(line);
  }

  void EndPass(uint8_t) override { FinishDryRun(); }
};

}  // namespace

PassRunner& StartDryRun() {
  static Runner runner;
  gCommands = 0;
  gStamps = 0;
  gProblems = 0;
  RunSettings.LogLevel = 0;
  return runner;
}

// dryrun.cpp: the pass that only says what it would do. The directory pass
// and the index ask DryRun at the points where a run writes or starts
// something; the rest of the pass is the run's own.
#include "archive/dryrun.h"

#include "archive/directorypass.h"
#include "archive/processedindex.h"
#include "archive/zipcomment.h"
#include "config/configfile.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"

bool DryRun = false;

namespace {

int32_t gCommands = 0;
int32_t gStamps = 0;  // archives whose comment =ZIPCOMMENT would write
int32_t gProblems = 0;

}  // namespace

void StartDryRun() {
  DryRun = true;
  gCommands = 0;
  gStamps = 0;
  gProblems = 0;
  RunSettings.LogLevel = 0;
}

void DryRunCommand(const ExpandedCommand& command) {
  const std::string archive = CurrentAreaPath() + FoundFile.Name;
  if (command.RefusedCode != 0) {
    // The run would refuse the command, as it refuses to start it.
    DryRunProblem(DosShownName(CommandErrorLine("DOS ERROR", command.RefusedCode, command.Text)));
    return;
  }
  DosPrintLine(DosShownName(archive + ": " + CommandLineFor(command)));
  ++gCommands;
  if (RunSettings.FastMode) AddToIndex(FoundFile.Name);
}

void DryRunZipComment(const std::string& archive) {
  const ZipStampResult result = StampZipComment(archive, true);
  switch (result.Outcome) {
    case ZipStamp::kStamped:
      DosPrintLine(DosShownName(archive) + ": " + kZipCommentCommand +
                   ", the banner would become its comment");
      ++gStamps;
      break;
    case ZipStamp::kAlreadyStamped:
      DosPrintLine(DosShownName(archive) + ": " + kZipCommentCommand +
                   ", its comment is the banner already: nothing would be written");
      break;
    case ZipStamp::kZipError:
    case ZipStamp::kDosError:
      DryRunProblem(DosShownName(
          CommandErrorLine(ZipStampErrorName(result), result.Code, ZipCommentCommandFor(archive))));
      return;
  }
  if (RunSettings.FastMode) AddToIndex(FoundFile.Name);
}

void DryRunProblem(const std::string& text) {
  DosPrintLine(text);
  ++gProblems;
}

void FinishDryRun() {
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

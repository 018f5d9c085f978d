// stamprunner.cpp: the runner of a run. An archive that its packer stamped
// is counted, shown, indexed (in fast mode) and logged; one that failed is
// reported, left out of the index, and tried again by the next run.
#include "archive/stamprunner.h"

#include "archive/archivestate.h"
#include "archive/areaflush.h"
#include "archive/packercommands.h"
#include "archive/processedindex.h"
#include "archive/zipcomment.h"
#include "config/configfile.h"
#include "config/runproblems.h"
#include "config/texthelpers.h"
#include "log/logfile.h"
#include "platform/dosservices.h"
#include "run/endofrun.h"
#include "screen/mainscreen.h"
#include "screen/screenwriter.h"

namespace {

void LogAreaHeader(const ArchiveRecord& archive) {
  if (AreaHeaderOpen) return;
  LogLine("\xDA " + DosShownName(archive.Area) + "..");
  AreaHeaderOpen = true;
}

void CountSuccess(const ArchiveRecord& archive, int packer) {
  if (packer <= 3) {
    ++Counters.CountFor[packer];
  } else {
    ++Counters.OtherCount;
  }
  ShowCount(static_cast<uint8_t>(packer));
  const bool indexed = RunSettings.FastMode && AddToIndex(archive.Name);
  if (indexed) {
    if (RunSettings.LogLevel > 1) {
      LogAreaHeader(archive);
      LogLine("  CHANGED AND iNDEXED " + DosShownName(archive.Name));
    }
  } else if (RunSettings.LogLevel > 1) {
    LogAreaHeader(archive);
    LogLine("  CHANGED BANNER AT " + DosShownName(archive.Name));
  }
}

class Runner : public PassRunner {
 public:
  bool OpenAreaIndex(const std::string& dir) override { return PrepareIndex(dir); }

  void CloseAreaIndex() override { RebuildIndex(); }

  // The in-place stamps of the area are made durable, step by step, then
  // counted, indexed and logged; a stamp whose later step failed is
  // reported, and the next run finishes it.
  int FinishArea() override {
    const AreaFlushResult flushed = FlushAreaChanges();
    for (const InPlaceStamp& stamp : flushed.Stamped) CountSuccess(stamp.Archive, stamp.Packer);
    for (const InPlaceStamp& stamp : flushed.Failed) ReportZipError(stamp.Archive, stamp.Result);
    return static_cast<int>(flushed.Failed.size());
  }

  void StampArchive(ArchiveRecord& archive, int packer) override {
    const PackerEntry& entry = PackerTable.Packers[packer];
    archive.Outcome = ArchiveOutcome::kFailed;
    // A stamp on its way already (an earlier line for the extension) is
    // left to finish; it counts once.
    if (entry.ZipComment && HasInPlaceStamp(archive.Path)) {
      archive.Outcome = ArchiveOutcome::kStamped;
      return;
    }
    // The name is checked once, by opening it; what a packer or the
    // in-place writer gets is that file, with its owner's rights.
    CheckedFile checked;
    if (!OpenArchive(archive, entry, checked)) return;
    bool written = true;
    if (entry.ZipComment ? StampInPlace(archive, packer, checked, written)
                         : RunPacker(archive, entry, checked)) {
      // A packer that changed nothing (the packer "true", or one that found
      // its banner there) leaves nothing to give back or to flush.
      const bool untouched = !entry.ZipComment && CheckedArchiveUntouched(checked, archive.Path);
      // KEEPDATE's times go back before the flush that makes the change
      // durable.
      if (written && !untouched) RestoreArchiveState(checked, archive.Path, entry.ZipComment);
      CloseCheckedArchive(checked);
      // The packer's new archive is on the disk, with its name, before the
      // index names it.
      if (untouched) {
        if (RunSettings.FastMode) NoteUntouchedArchive(archive.Area);
      } else if (!entry.ZipComment) {
        FlushPackedArchive(archive.Area, archive.Path);
      }
      // A stamp written in place counts once its steps are on the disk.
      if (!entry.ZipComment || !written) CountSuccess(archive, packer);
      archive.Outcome = written ? ArchiveOutcome::kStamped : ArchiveOutcome::kAlreadyStamped;
    }
    CloseCheckedArchive(checked);
  }

  // A quiet run prints the problem after its last screen, whether or not a
  // log is kept.
  void ReportProblem(const std::string& text) override {
    const std::string line = DosShownName(text);
    NoteRunProblem(line);
    if (RunSettings.LogLevel > 0) LogLine(line);
  }

  void EndPass(uint8_t exitCode) override { FinishRun(exitCode); }

 private:
  // Opens and checks the archive for its packer; false, reported, when the
  // name is refused.
  bool OpenArchive(const ArchiveRecord& archive, const PackerEntry& entry, CheckedFile& checked) {
    if (const int refused = OpenCheckedArchive(checked, archive.Path, entry.ZipComment)) {
      if (refused == kDosFileInUse) {
        // Another process writes it (an open that denies writers says so).
        ReportFileInUse(archive.Path);
      } else if (entry.ZipComment) {
        // The in-place writer says why, as for any file it cannot write.
        ShowStatus("DOS ERROR (#" + LongToStr(refused) + ")");
        Wait(500);
        ReportProblem(CommandErrorLine("DOS ERROR", refused, ZipCommentCommandFor(archive.Path)));
      } else {
        ReportInvalidName(archive.Path);
      }
      return false;
    }
    if (!entry.ZipComment && !CheckedArchiveMayGoToPacker(checked, archive.Path)) {
      CloseCheckedArchive(checked);
      ReportInvalidName(archive.Path);
      return false;
    }
    return true;
  }

  // The packer's command through the interpreter, on the checked archive;
  // true when it succeeded. A failure is logged with the command as
  // expanded.
  bool RunPacker(ArchiveRecord& archive, const PackerEntry& packer, const CheckedFile& checked) {
    const ExpandedCommand command = ExpandPacker(packer, archive.Path);
    // Held against writers while the packer works: an upload still arriving
    // is not stamped, and one that begins meanwhile makes the stamp a failed
    // one.
    if (DosHoldFile(checked.Handle) == kDosFileInUse) {
      ReportFileInUse(archive.Path);
      return false;
    }
    archive.Result = RunCommand(command, checked.Handle);
    const int started = archive.Result.StartError;
    const bool writtenMeanwhile = DosReleaseFile(checked.Handle) == kDosFileInUse;
    if (started == kDosFileInUse || (started == 0 && writtenMeanwhile)) {
      ReportFileInUse(archive.Path);
      return false;
    }
    if (started != 0) {
      ReportProblem(CommandErrorLine("DOS ERROR", started, command.Text));
      return false;
    }
    if (archive.Result.Status != 0) {
      // A packer that ran but failed has not stamped the archive: it is not
      // counted, indexed or logged as changed, so the next run tries it
      // again.
      ReportProblem(CommandErrorLine("PACKER ERROR", archive.Result.Status, command.Text));
      return false;
    }
    return true;
  }

  // The program's own ZIP comment writer, its first step; true when the
  // archive carries the banner already or its stamp is on its way.
  // `written` tells whether anything was written: such a stamp counts, and
  // is indexed, once its steps are on the disk (FinishArea).
  bool StampInPlace(const ArchiveRecord& archive, int packer, const CheckedFile& checked,
                    bool& written) {
    const ZipStampResult result = StampOpenZipStep(checked.Handle, false);
    written = result.Outcome == ZipStamp::kStamped || result.Outcome == ZipStamp::kPending;
    if (written) {
      NoteInPlaceStamp({archive, packer, result});
      return true;
    }
    if (result.Outcome == ZipStamp::kAlreadyStamped) return true;
    ReportZipError(archive, result);
    return false;
  }

  // A stamp of the in-place writer that failed: the status field for the
  // usual pause, and the problem.
  void ReportZipError(const ArchiveRecord& archive, const ZipStampResult& result) {
    if (result.Outcome == ZipStamp::kDosError && result.Code == kDosFileInUse) {
      ReportFileInUse(archive.Path);
      return;
    }
    const std::string what = ZipStampErrorName(result);
    ShowStatus(what + " (#" + LongToStr(result.Code) + ")");
    Wait(500);
    ReportProblem(CommandErrorLine(what, result.Code, ZipCommentCommandFor(archive.Path)));
  }
};

}  // namespace

PassRunner& StampRunner() {
  static Runner runner;
  return runner;
}

// startup.cpp: the main sequence. It prepares the run, reads the
// configuration, checks the banner and the file-area list, and hands over
// to the directory pass, which ends the run itself.
#include "run/startup.h"

#include "archive/directorypass.h"
#include "archive/dryrun.h"
#include "archive/singlestamp.h"
#include "archive/stamprunner.h"
#include "archive/zipcomment.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/runerror.h"
#include "config/runproblems.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "run/commandline.h"
#include "run/configcheck.h"
#include "run/errorscreen.h"
#include "screen/screenwriter.h"

namespace {

void ConsoleLine(const std::string& text) {
  CheckIo(DosWriteText(text));
  CheckIo(DosWriteNewLine());
}

// The stops before the pass: message centred on row 2 in magenta, cursor,
// a short pause, exit code 1.
[[noreturn]] void StopWithMessage(const std::string& message, int cursorColumn, int cursorRow) {
  if (ReportsInLines()) DosPrintLine("pennonix: " + message, true);
  DosClearScreen();
  WriteCentered(2, 5, 0, message);
  DosGotoXY(cursorColumn, cursorRow);
  Wait(500);
  DosExit(1);
}

// The list names more areas than a run works on: a quiet run shows it too.
void ShowFirst500Only() {
  const char* const message = "ES WERDEN NUR DiE ERSTEN 500 VERZEiCHNiSSE BEARBEiTET.";
  NoteRunProblem(std::string(message) + " [" + DosShownName(RunSettings.AreaListPath) + "]");
  DosClearScreen();
  WriteCentered(2, 5, 0, message);
  DosGotoXY(1, 4);
  Wait(4000);
}

const char* const kBannerNotOpened = "DER ANGEGEBENE BANNER KONNTE NiCHT GEOEFFNET WERDEN.";

// The banner of the program's own ZIP packer must be able to be a comment.
void CheckZipBanner() {
  ZipBannerFault fault = ZipBannerFault::kNone;
  if (!LoadZipBanner(fault)) StopWithMessage(kBannerNotOpened, 1, 4);
  if (fault != ZipBannerFault::kNone) StopWithMessage(ZipBannerStopMessage(fault), 1, 4);
}

// The banner, the file-area list and the packers that the pass needs; a run
// without them stops here.
void CheckRunSettings() {
  if (RunSettings.BannerPath.empty()) {
    RunSettings.BannerPath = DosNullDevice();
  } else if (!CheckBanner()) {
    StopWithMessage(kBannerNotOpened, 1, 4);
  }
  if (ZipCommentConfigured()) CheckZipBanner();

  if (RunSettings.UseAreaList) {
    if (!ReadAreaList()) {
      StopWithMessage("DiE ANGEGEBEN FiLEAREA.CTL-DATEi KONNTE NiCHT GEOEFFNET WERDEN.", 4, 1);
    }
    if (AreaList.AreaCount == kMaxAreas) ShowFirst500Only();
  }
  if (PackerTable.PackerCount == 0) {
    StopWithMessage("ES WURDEN KEiNE PACKER iN DER CONFiG-DATEi ANGEGEBEN.", 1, 4);
  }
}

// --check, --dry-run and --stamp report in lines and leave the screen
// unused; --quiet prints the final screen only after trouble.
void UseScreenOfMode() {
  if (ReportsInLines()) {
    DosSetScreenUse(DosScreenUse::Unused);
  } else if (CommandLine.Quiet) {
    DosSetScreenUse(DosScreenUse::Quiet);
  }
}

// The settings that the configuration file sets, before it is read.
void StartRunSettings() {
  RunSettings.FastMode = false;
  RunSettings.UseAreaList = false;
  RunSettings.LogLevel = 0;
  RunSettings.LogOverwrite = true;
  RunSettings.LogPath.clear();
}

}  // namespace

void ReadConfig() {
  if (LoadConfig(ConfigFileOfRun())) return;
  if (ReportsInLines())
    DosPrintLine("pennonix: Config-Datei nicht vorhanden. (" + ConfigPath + ")", true);
  ConsoleLine("");
  ConsoleLine("Config-Datei nicht vorhanden.");
  ConsoleLine("");
  DosExit(1);
}

void RunPennonix(int argc, char** argv) {
  DosInit(argc, argv);
  SavedExitHandler = DosSetExitHandler(ErrorScreen);

  std::string name;
  std::string ext;
  DosSplitPath(DosProgramPath(), ProgramDir, name, ext);

  ReadCommandLine();
  if (CommandLine.Help) PrintHelp();
  if (CommandLine.Version) PrintVersion();
  UseScreenOfMode();
  DosSetTextAttr(0x0F);
  DosClearScreen();
  StartRunSettings();

  if (CommandLine.Check) RunCheck();
  ReadConfig();
  // A dry run writes no log.
  PassRunner& runner = CommandLine.DryRun ? StartDryRun() : StampRunner();

  CheckRunSettings();

  if (CommandLine.Stamp) StampFiles(CommandLine.Paths, CommandLine.Quiet);
  ProcessAreas(runner);
  DosExit(0);
}

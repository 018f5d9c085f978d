// startup.cpp: the main sequence. It prepares the run, reads the
// configuration, checks the banner and the file-area list, and hands over
// to the directory pass, which ends the run itself.
#include "run/startup.h"

#include "archive/directorypass.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "run/errorscreen.h"
#include "screen/screenwriter.h"

std::string ProgramDir;

bool CheckBanner() {
  DosHandle file = -1;
  if (DosOpenText(RunSettings.BannerPath, file) != 0) return false;
  CheckIo(DosClose(file));
  return true;
}

void StopWithMessage(const std::string& message, int cursorColumn, int cursorRow) {
  DosClearScreen();
  WriteCentered(2, 5, 0, message);
  DosGotoXY(cursorColumn, cursorRow);
  Wait(500);
  DosExit(1);
}

void StopNoPackers() {
  StopWithMessage("ES WURDEN KEiNE PACKER iN DER CONFiG-DATEi ANGEGEBEN.", 1, 4);
}

void RunPennonix(int argc, char** argv) {
  DosInit(argc, argv);
  SavedExitHandler = DosSetExitHandler(ErrorScreen);

  std::string name;
  std::string ext;
  DosSplitPath(DosProgramPath(), ProgramDir, name, ext);

  DosSetTextAttr(0x0F);
  DosClearScreen();

  RunSettings.FastMode = false;
  RunSettings.UseAreaList = false;
  RunSettings.LogLevel = 0;
  RunSettings.LogOverwrite = true;
  RunSettings.LogPath.clear();

  ReadConfig();

  if (RunSettings.BannerPath.empty()) {
    RunSettings.BannerPath = DosNullDevice();
  } else if (!CheckBanner()) {
    StopWithMessage("DER ANGEGEBENE BANNER KONNTE NiCHT GEOEFFNET WERDEN.", 1, 4);
  }

  if (RunSettings.UseAreaList) ReadAreaList();
  if (PackerTable.PackerCount == 0) StopNoPackers();

  ProcessAreas();
  DosExit(0);
}

// memoryrun.cpp: one run of the program on the host held in memory. The
// core's records are set to their start values first, as a new process
// would have them.
#include "tests/memory/memoryrun.h"

#include <cstring>

#include "archive/passstate.h"
#include "archive/processedindex.h"
#include "config/arealist.h"
#include "config/configfile.h"
#include "config/confignotes.h"
#include "config/runproblems.h"
#include "log/logfile.h"
#include "platform/dosservices.h"
#include "run/commandline.h"
#include "run/errorscreen.h"
#include "run/startup.h"

namespace {

// A test may call the program several times in one process, so globals left by one run would leak
// into the next. State the core gains must be reset here too.
void StartValues() {
  CommandLine = CommandLineRecord();
  ConfigNotes = ConfigNotesRecord();
  ConfigPath.clear();
  RunSettings = RunSettingsRecord();
  PackerTable = PackerTableRecord();
  AreaList = AreaListRecord();
  ProgramDir.clear();
  LineBuffer.clear();
  ConfigPath.clear();
  ConfigNotes = ConfigNotesRecord();
  CommandLine = CommandLineRecord();
  AreaHeaderOpen = false;
  LastKey = 0;
  StartTime = TimeOfDay();
  Counters = CountersRecord();
  std::memset(IndexTable, 0, sizeof IndexTable);
  IndexCount = 0;
  std::memset(IndexBuffer, 0, sizeof IndexBuffer);
  LogFile = -1;
  RunProblemCount = 0;
  SavedExitHandler = nullptr;
}

}  // namespace

// The base class empties the host first; anything put there before that call would be lost.
void BoardTest::SetUp() {
  MemoryTest::SetUp();
  MakeDirectory("/files");
  PutFile("/bbs/BANNER.TXT", "banner\r\n");
  MemoryHost.CurrentDirectory = "/files";
}

// Only the configuration is replaced and the commands forgotten. Other files stay, so a second run
// in a test meets the index and log of the first; the journal and faults stay too.
MemoryRunResult BoardTest::Run(const std::string& lines) {
  PutFile("/bbs/PENNONIX.CTL", "BANNERFILE /bbs/BANNER.TXT\r\n" + lines);
  MemoryHost.Commands.clear();
  return RunInMemory({"/bbs/PENNONIX.CTL"});
}

std::string DescribeFiles() {
  std::string text;
  for (const auto& [path, file] : MemoryHost.Files) text += path + ": " + file->Bytes + "\n";
  for (const std::string& dir : MemoryHost.Directories) text += dir + "/\n";
  return text;
}

std::vector<std::string> CommandLines() {
  std::vector<std::string> lines;
  for (const MemoryCommand& command : MemoryHost.Commands) lines.push_back(command.Line);
  return lines;
}

MemoryRunResult RunInMemory(const std::vector<std::string>& args) {
  StartMemoryProcess();
  StartValues();
  // Owns the bytes that argv points into, so it must not change once the pointers are taken.
  std::vector<std::string> words{"pennonix"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  MemoryRunResult result;
  // The program's end arrives as a MemoryExit carrying the exit code. Should RunPennonix return
  // without one, ExitCode stays -1.
  try {
    RunPennonix(static_cast<int>(words.size()), argv.data());
  } catch (const MemoryExit& end) {
    result.ExitCode = end.Code;
  }
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string text = ScreenText(1, row, kScreenColumns);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased to
    // "".
    text.erase(text.find_last_not_of(' ') + 1);
    result.Screen.push_back(text);
  }
  return result;
}

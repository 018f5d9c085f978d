// packercommands.cpp: macro expansion and the run of one packer command.
// "@BANNER@" stands for the banner file and "@NAME@" for the full path of
// the archive. Their values come from outside (uploaders name the files), so
// each goes into the command quoted for the place where its macro stands
// (between words, or in the template's own quotes): the interpreter takes it
// literally, and only the template's own text decides what the command does.
#include "archive/packercommands.h"

#include <vector>

#include "archive/directorypass.h"
#include "config/configfile.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "screen/screenwriter.h"

bool CommandFailed = false;
int CommandError = 0;
int PackerStatus = 0;

namespace {

constexpr int kCommandCut = 206;  // the file name or extension is too long

}  // namespace

ExpandedCommand ExpandTemplate(const std::string& commandTemplate, const std::string& banner,
                               const std::string& name) {
  ExpandedCommand command;
  std::vector<DosCommandPiece> pieces;
  std::string ownText;  // the command without the macro values
  std::string macro;
  bool inMacro = false;
  auto addValue = [&pieces](const std::string& value) {
    pieces.push_back({value, true});
    pieces.push_back({});
  };
  pieces.push_back({});
  for (char c : commandTemplate) {
    if (c != '@') {
      if (inMacro) {
        macro += c;
      } else {
        pieces.back().Text += c;
        ownText += c;
      }
      continue;
    }
    inMacro = !inMacro;
    if (inMacro) {
      macro.clear();
    } else if (macro == "BANNER") {
      addValue(banner);
    } else if (macro == "NAME") {
      addValue(name);
    }
  }
  command.RefusedCode = DosJoinCommand(pieces, command.Text);
  command.OwnRedirect = ContainsText(ownText, ">");
  return command;
}

ExpandedCommand ExpandCommand(const std::string& commandTemplate) {
  return ExpandTemplate(commandTemplate, RunSettings.BannerPath,
                        CurrentAreaPath() + FoundFile.Name);
}

// A value of plain letters stands safely in every place that takes a value
// at all.
bool MacroInARefusedPlace(const std::string& commandTemplate) {
  return ExpandTemplate(commandTemplate, "A", "A").RefusedCode != 0;
}

ExpandedCommand ExpandPacker(const PackerEntry& packer) {
  ExpandedCommand command = ExpandCommand(packer.Command);
  // A template that was cut would run on another file, or do something else.
  if (packer.CommandCut) command.RefusedCode = kCommandCut;
  return command;
}

std::string CommandLineFor(const ExpandedCommand& command) {
  // The blank keeps a last argument of digits an argument: "sleep 1>x"
  // would redirect descriptor 1 instead.
  if (command.OwnRedirect) return command.Text;
  return command.Text + " >" + DosNullDevice();
}

std::string CommandErrorLine(const std::string& what, int code, const std::string& command) {
  return what + " (#" + LongToStr(code) + "): " + command;
}

void RunCommand(const ExpandedCommand& command, DosHandle archive) {
  const std::string text = CommandLineFor(command);
  const std::optional<std::string> comspec = DosGetEnv("COMSPEC");
  const std::string interpreter = comspec ? *comspec : DosDefaultInterpreter();
  PackerStatus = 0;
  int code = command.RefusedCode;
  if (code == 0) code = DosStartCommand(interpreter, text, archive);
  // A break lets the packer finish; the status field says that the run ends
  // after it.
  if (code == 0) {
    while ((code = DosWaitCommand(PackerStatus)) == kDosCommandRunning) ShowRunEnding();
  }
  if (code == kDosFileInUse) {
    // Left for the next run; the caller says so.
    CommandError = code;
    CommandFailed = true;
  } else if (code != 0) {
    CommandError = code;
    ShowStatus("DOS ERROR (#" + LongToStr(code) + ")");
    Wait(500);
    CommandFailed = true;
  } else if (PackerStatus != 0) {
    ShowStatus("PACKER ERROR (#" + LongToStr(PackerStatus) + ")");
    Wait(500);
  }
}

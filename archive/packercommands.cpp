// packercommands.cpp: macro expansion and the run of one packer command.
// "@BANNER@" stands for the banner file and "@NAME@" for the full path of
// the archive. Their values come from outside (uploaders name the files), so
// each goes into the command quoted for the place where its macro stands
// (between words, or in the template's own quotes): the interpreter takes it
// literally, and only the template's own text decides what the command does.
#include "archive/packercommands.h"

#include <vector>

#include "config/configfile.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "screen/mainscreen.h"
#include "screen/screenwriter.h"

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

ExpandedCommand ExpandCommand(const std::string& commandTemplate, const std::string& archivePath) {
  return ExpandTemplate(commandTemplate, RunSettings.BannerPath, archivePath);
}

// A value of plain letters stands safely in every place that takes a value
// at all.
bool MacroInARefusedPlace(const std::string& commandTemplate) {
  return ExpandTemplate(commandTemplate, "A", "A").RefusedCode != 0;
}

ExpandedCommand ExpandPacker(const PackerEntry& packer, const std::string& archivePath) {
  ExpandedCommand command = ExpandCommand(packer.Command, archivePath);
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

CommandResult RunCommand(const ExpandedCommand& command, DosHandle archive) {
  const std::string text = CommandLineFor(command);
  const std::optional<std::string> comspec = DosGetEnv("COMSPEC");
  const std::string interpreter = comspec ? *comspec : DosDefaultInterpreter();
  CommandResult result;
  int code = command.RefusedCode;
  if (code == 0) code = DosStartCommand(interpreter, text, archive);
  // A break lets the packer finish; the status field says that the run ends
  // after it.
  if (code == 0) {
    while ((code = DosWaitCommand(result.Status)) == kDosCommandRunning) ShowRunEnding();
  }
  result.StartError = code;
  // An archive that another process writes is left for the next run; the
  // caller says so.
  if (code != 0 && code != kDosFileInUse) {
    ShowStatus("DOS ERROR (#" + LongToStr(code) + ")");
    Wait(500);
  } else if (code == 0 && result.Status != 0) {
    ShowStatus("PACKER ERROR (#" + LongToStr(result.Status) + ")");
    Wait(500);
  }
  return result;
}

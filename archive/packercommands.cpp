// packercommands.cpp: macro expansion and the run of one packer command.
// "@BANNER@" stands for the banner file and "@NAME@" for the full path of
// the archive. Their values come from outside (uploaders name the files), so
// each goes into the command as one quoted word that the interpreter takes
// literally, and only the template's own text decides what the command does.
#include "archive/packercommands.h"

#include "archive/directorypass.h"
#include "config/configfile.h"
#include "config/texthelpers.h"
#include "platform/dosservices.h"
#include "screen/screenwriter.h"

bool CommandFailed = false;
int CommandError = 0;
int PackerStatus = 0;

namespace {

void AppendValue(ExpandedCommand& command, const std::string& value) {
  std::string quoted;
  const int code = DosQuoteWord(value, quoted);
  if (code != 0 && command.QuoteError == 0) command.QuoteError = code;
  command.Text += code == 0 ? quoted : value;
}

}  // namespace

ExpandedCommand ExpandCommand(const std::string& commandTemplate) {
  ExpandedCommand command;
  std::string ownText;  // the command without the macro values
  std::string macro;
  bool inMacro = false;
  for (char c : commandTemplate) {
    if (c != '@') {
      (inMacro ? macro : command.Text) += c;
      if (!inMacro) ownText += c;
      continue;
    }
    inMacro = !inMacro;
    if (inMacro) {
      macro.clear();
    } else if (macro == "BANNER") {
      AppendValue(command, RunSettings.BannerPath);
    } else if (macro == "NAME") {
      AppendValue(command, CurrentAreaPath() + FoundFile.Name);
    }
  }
  command.OwnRedirect = ContainsText(ownText, ">");
  return command;
}

std::string CommandLineFor(const ExpandedCommand& command) {
  // The blank keeps a last argument of digits an argument: "sleep 1>x"
  // would redirect descriptor 1 instead.
  if (command.OwnRedirect) return command.Text;
  return command.Text + " >" + DosNullDevice();
}

void RunCommand(const ExpandedCommand& command) {
  const std::string text = CommandLineFor(command);
  const std::optional<std::string> comspec = DosGetEnv("COMSPEC");
  const std::string interpreter = comspec ? *comspec : DosDefaultInterpreter();
  PackerStatus = 0;
  int code = command.QuoteError;
  if (code == 0) code = DosRunCommand(interpreter, text, PackerStatus);
  // A quiet run shows its last screen after any failed command.
  if (code != 0 || PackerStatus != 0) DosKeepFinalScreen();
  if (code != 0) {
    CommandError = code;
    ShowStatus("DOS ERROR (#" + LongToStr(code) + ")");
    Wait(500);
    CommandFailed = true;
  } else if (PackerStatus != 0) {
    ShowStatus("PACKER ERROR (#" + LongToStr(PackerStatus) + ")");
    Wait(500);
  }
}

// packercommands.h: a packer's command template turned into the command for
// one archive, and run through the command interpreter.
#pragma once

#include <string>

#include "archive/passstate.h"
#include "config/configfile.h"
#include "platform/dosservices.h"

struct ExpandedCommand {
  std::string Text;          // the command, macro values quoted where they stand
  bool OwnRedirect = false;  // the template itself redirects the output (">")
  // Not 0: the command must not run, and the code says why (123: a value
  // cannot stand where it does; 206: the template was cut).
  int RefusedCode = 0;
};

// The template with the banner path and the archive's full path for its
// macros.
ExpandedCommand ExpandTemplate(const std::string& commandTemplate, const std::string& banner,
                               const std::string& name);
// The same for the banner of the run and the archive at `archivePath`.
ExpandedCommand ExpandCommand(const std::string& commandTemplate, const std::string& archivePath);
// Whether the template puts a macro where no value may stand (a second
// reader, arithmetic, an open quote ...): every archive of it is refused.
bool MacroInARefusedPlace(const std::string& commandTemplate);
// The command of a packer for the archive; refused when its template was cut.
ExpandedCommand ExpandPacker(const PackerEntry& packer, const std::string& archivePath);
// The command as the interpreter gets it: with the output sent to the null
// device unless the template redirects it itself.
std::string CommandLineFor(const ExpandedCommand& command);
// Runs the command on the archive open as `archive` (0 for none): as root
// with its owner's rights, and only while no other process writes it
// (StartError kDosFileInUse otherwise). A command that cannot run is shown
// as "DOS ERROR (#n)", one that failed as "PACKER ERROR (#n)".
CommandResult RunCommand(const ExpandedCommand& command, DosHandle archive = 0);
// The line a failed command gets in the log: "DOS ERROR (#2): command".
std::string CommandErrorLine(const std::string& what, int code, const std::string& command);

// packercommands.h: a packer's command template turned into the command for
// one archive, and run through the command interpreter.
#pragma once

#include <string>

struct ExpandedCommand {
  std::string Text;          // the command, macro values quoted where they stand
  bool OwnRedirect = false;  // the template itself redirects the output (">")
  int QuoteError = 0;        // a value cannot stand where it does: the command must not run
};

extern bool CommandFailed;  // the interpreter could not be started
extern int CommandError;    // why not: the system's error code
extern int PackerStatus;    // exit status of a command that was started

ExpandedCommand ExpandCommand(const std::string& commandTemplate);
// The command as the interpreter gets it: with the output sent to the null
// device unless the template redirects it itself.
std::string CommandLineFor(const ExpandedCommand& command);
void RunCommand(const ExpandedCommand& command);

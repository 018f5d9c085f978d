// commandquoting.h: the two interpreters' quoting rules, for the hosts'
// DosJoinCommand: each reads the template's text the way its interpreter
// does, and puts every value in quoted for the place where it stands.
#pragma once

#include <string>
#include <vector>

#include "platform/dosservices.h"

// The POSIX shell: single quotes, double quotes, the backslash.
int JoinShellCommand(const std::vector<DosCommandPiece>& pieces, std::string& command);
// cmd.exe: double quotes, the caret, and "%" that expands even in quotes.
int JoinCmdCommand(const std::vector<DosCommandPiece>& pieces, std::string& command);

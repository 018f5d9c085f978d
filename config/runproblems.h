// runproblems.h: the problems of a run (a packer that failed, an area that
// could not be worked, a log that could not be made): each goes to the
// final print of a quiet run, and their number decides the exit code of
// --strict.
#pragma once

#include <string>

extern int RunProblemCount;
extern std::string LastRunProblem;  // the line of the problem noted last

// Notes the problem, in the line the log gets for it at level 1.
void NoteRunProblem(const std::string& line);

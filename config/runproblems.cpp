// runproblems.cpp: the problems of a run, counted and kept for the final
// print of a quiet run.
#include "config/runproblems.h"

#include "platform/dosservices.h"

int RunProblemCount = 0;
std::string LastRunProblem;

void NoteRunProblem(const std::string& line) {
  ++RunProblemCount;
  LastRunProblem = line;
  DosKeepFinalScreen(line);
}

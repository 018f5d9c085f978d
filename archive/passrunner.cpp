// passrunner.cpp: the reports that every runner gives alike.
#include "archive/passrunner.h"

#include "config/texthelpers.h"
#include "screen/screenwriter.h"

namespace {

const char* const kInvalidName = "UNGUELTiGER DATEiNAME!";
const char* const kFileInUse = "DATEi iN BENUTZUNG!";

}  // namespace

// ReportProblem is virtual, so the derived runner decides what becomes of the line; the status
// text and the pause are fixed here.
void PassRunner::ReportInvalidName(const std::string& archive) {
  ReportProblem(std::string(kInvalidName) + " [" + archive + "]");
  ShowStatus(kInvalidName);
  Wait(500);
}

void PassRunner::ReportFileInUse(const std::string& archive) {
  ShowStatus(kFileInUse);
  Wait(500);
  // Unlike for an invalid name, the problem is reported only after the pause; the "! " and the
  // path are not in the status field.
  ReportProblem(std::string("! ") + kFileInUse + " [" + archive + "]");
}

// main.cpp: hands the command line to the main sequence.
#include "run/startup.h"

int main(int argc, char** argv) {
  RunPennonix(argc, argv);
}

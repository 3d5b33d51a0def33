// main() of the test programs that drive real windows without GoogleTest.

#include "TestProgramMain.h"
#include "Win32Support.h"

int main(int argc, char** argv) {
  // A crash ends the program with its exit code instead of waiting behind a crash dialog.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  return TestProgramMain(argc, argv);
}

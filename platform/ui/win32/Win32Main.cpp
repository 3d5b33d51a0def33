// The program's entry point on Windows: the platform's start-up, then the program. The program
// reads no command line.

#include <cstdlib>

#include "ProgramEntry.h"
#include "Win32Application.h"
#include "Win32Support.h"

int WINAPI wWinMain(HINSTANCE /*AInstance*/, HINSTANCE /*APrevious*/, PWSTR /*ACommandLine*/,
                    int /*AShow*/) {
  try {
    return RunProgram(std::make_unique<ui::win32::Win32Application>());
  } catch (...) {
    ui::win32::ReportCurrentException(L"start-up");
  }
  return EXIT_FAILURE;
}

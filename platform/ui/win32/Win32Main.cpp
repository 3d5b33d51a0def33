// The program's entry point on Windows: the platform's start-up, then the program. The program
// reads no command line.

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "ProgramEntry.h"
#include "Win32Application.h"
#include "Win32Support.h"

int WINAPI wWinMain(HINSTANCE /*AInstance*/, HINSTANCE /*APrevious*/, PWSTR /*ACommandLine*/,
                    int /*AShow*/) {
  try {
    return RunProgram(std::make_unique<ui::win32::Win32Application>());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "TwinCount: %s\n", e.what());
    ui::win32::ReportCurrentException(L"start-up");  // a GUI program's stderr may go nowhere
  } catch (...) {
    std::fputs("TwinCount: unhandled exception of unknown type\n", stderr);
    ui::win32::ReportCurrentException(L"start-up");
  }
  return EXIT_FAILURE;
}

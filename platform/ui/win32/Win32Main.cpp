// The program's entry point on Windows: the platform's start-up, then the program. The program
// reads no command line.
//
// A start-up that fails (a form, window or worker thread that cannot be made) ends the process
// with one line on stderr, "<name>: <what went wrong>", and exit code 1, and a message box says
// the same: a program started from the Start menu has nobody reading stderr. UI_NO_ERROR_BOX=1
// in the environment leaves the box out (for tests: a box would wait for a click).

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <exception>
#include <string>

#include "ProgramEntry.h"
#include "Win32Application.h"
#include "Win32Support.h"

namespace {

// The executable's file name without its folder and extension.
String ExecutableName() {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  const std::size_t slash = name.find_last_of(L"\\/");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  return ui::win32::FromWide(name.c_str(), name.size());
}

bool BoxWanted() {
  wchar_t value[8] = {};
  return GetEnvironmentVariableW(L"UI_NO_ERROR_BOX", value, 8) == 0 || value[0] == L'\0';
}

void ReportStartFailure(const char* AWhat) noexcept {
  try {
    const String name = ExecutableName();
    const String what = FromUtf8(AWhat);
    std::fprintf(stderr, "%s: %s\n", ToUtf8(name).c_str(), AWhat);
    std::fflush(stderr);
    OutputDebugStringW(ui::win32::Wide(name + u": " + what + u"\n"));
    if (BoxWanted()) {
      MessageBoxW(nullptr, ui::win32::Wide(what), ui::win32::Wide(name), MB_OK | MB_ICONERROR);
    }
  } catch (...) {
    std::fprintf(stderr, "start-up failed: %s\n", AWhat);  // no memory for more
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE /*AInstance*/, HINSTANCE /*APrevious*/, PWSTR /*ACommandLine*/,
                    int /*AShow*/) {
  try {
    return RunProgram(std::make_unique<ui::win32::Win32Application>());
  } catch (const std::exception& e) {
    ReportStartFailure(e.what());
  } catch (...) {
    ReportStartFailure("unhandled exception of unknown type");
  }
  return EXIT_FAILURE;
}

// log_text TITLE: prints the whole text of the multi-line edit control (the log) of the top-level
// window of that title, in UTF-8, as the control holds it (CR LF breaks); exit code 1 if there is
// no such window or control. How a test reads the log of the real window whole: the X clipboard
// hands on no more than about 256 KB.

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "WindowsApi.h"

namespace {

BOOL CALLBACK FindLog(HWND AControl, LPARAM AFound) {
  wchar_t name[16] = {};
  GetClassNameW(AControl, name, static_cast<int>(sizeof(name) / sizeof(name[0])));
  if (lstrcmpiW(name, L"Edit") != 0 || (GetWindowLongW(AControl, GWL_STYLE) & ES_MULTILINE) == 0) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(AFound) = AControl;
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: log_text TITLE\n");
    return 2;
  }
  HWND window = FindWindowW(nullptr, argv[1]);
  HWND log = nullptr;
  if (window != nullptr) EnumChildWindows(window, &FindLog, reinterpret_cast<LPARAM>(&log));
  if (log == nullptr) return 1;
  // WM_GETTEXT, not GetWindowTextW: only the message reaches a control of another process.
  const auto length = static_cast<std::size_t>(SendMessageW(log, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  const auto got = static_cast<std::size_t>(
      SendMessageW(log, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(got);
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  _setmode(_fileno(stdout), _O_BINARY);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  return 0;
}

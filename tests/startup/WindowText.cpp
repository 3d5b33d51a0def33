// window_text TITLE: prints the text of each control of the dialog window of that title (a
// message box), one line each, in UTF-8; exit code 1 if there is no such window. How a test
// reads a message box under Wine, whose boxes have no copy key.

#include <cstdio>
#include <string>

#include "WindowsApi.h"

namespace {

BOOL CALLBACK PrintText(HWND AControl, LPARAM /*AParam*/) {
  // WM_GETTEXT, not GetWindowTextW: only the message reaches a control of another process.
  wchar_t text[4096] = {};
  const auto length = static_cast<int>(SendMessageW(
      AControl, WM_GETTEXT, sizeof(text) / sizeof(text[0]), reinterpret_cast<LPARAM>(text)));
  if (length <= 0) return TRUE;
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, utf8.data(), size, nullptr, nullptr);
  std::printf("%s\n", utf8.c_str());
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: window_text TITLE\n");
    return 2;
  }
  HWND box = FindWindowW(L"#32770", argv[1]);  // the dialog class of message boxes
  if (box == nullptr) return 1;
  EnumChildWindows(box, &PrintText, 0);
  return 0;
}

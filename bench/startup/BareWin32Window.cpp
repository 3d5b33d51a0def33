// The Windows reference of bench_startup.py: a plain Win32 window with what the program's layouts
// put in it (the edit, the button and the multi-line log with its vertical scroll bar, in the
// layout's font, at the program's client size), made straight with the Windows API, and linked
// with the program's own manifest (BareWin32Window.rc). With --threads it also starts two threads
// that wait on an event each before the window shows, as the program's workers do.

#include <windows.h>
// Needs windows.h first.
#include <commctrl.h>

#include <cwchar>

namespace {

HFONT TheFont = nullptr;

LRESULT CALLBACK WindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  switch (AMessage) {
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
  }
}

HWND AddControl(HWND AParent, const wchar_t* AClass, const wchar_t* AText, DWORD AStyle,
                DWORD AExStyle, int ALeft, int ATop, int AWidth, int AHeight) {
  HWND control =
      CreateWindowExW(AExStyle, AClass, AText, WS_CHILD | WS_VISIBLE | AStyle, ALeft, ATop, AWidth,
                      AHeight, AParent, nullptr, GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(TheFont), FALSE);
  return control;
}

DWORD WINAPI WaitOnEvent(void* AEvent) {
  WaitForSingleObject(static_cast<HANDLE>(AEvent), INFINITE);
  return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE AInstance, HINSTANCE /*APrevious*/, PWSTR ACommandLine, int AShow) {
  // Left waiting until the process ends.
  if (wcsstr(ACommandLine, L"--threads") != nullptr) {
    for (int i = 0; i < 2; ++i) {
      HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
      HANDLE thread = CreateThread(nullptr, 0, &WaitOnEvent, event, 0, nullptr);
      if (thread != nullptr) CloseHandle(thread);
    }
  }
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = &WindowProc;
  wc.hInstance = AInstance;
  wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = L"BareWindow";
  if (RegisterClassExW(&wc) == 0) return 1;

  constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  RECT frame{0, 0, 350, 325};
  AdjustWindowRectEx(&frame, kStyle, FALSE, WS_EX_APPWINDOW);
  HWND window = CreateWindowExW(WS_EX_APPWINDOW, L"BareWindow", L"FrmMain", kStyle, CW_USEDEFAULT,
                                CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                nullptr, nullptr, AInstance, nullptr);
  if (window == nullptr) return 1;
  TheFont =
      CreateFontW(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
  HWND log =
      AddControl(window, L"EDIT", L"memMsg\r\n",
                 ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_TABSTOP | WS_VSCROLL,
                 WS_EX_CLIENTEDGE, 8, 128, 334, 193);
  AddControl(window, L"BUTTON", L"Count", BS_PUSHBUTTON | WS_TABSTOP, 0, 200, 40, 75, 25);
  AddControl(window, L"EDIT", L"100", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, 24,
             24, 121, 21);
  ShowWindow(window, AShow);
  SetFocus(log);  // the first control in tab order, as the program's form does
  UpdateWindow(window);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  DeleteObject(TheFont);
  return static_cast<int>(message.wParam);
}

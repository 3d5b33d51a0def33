/*
 * Turns window text, DPI-dependent sizes and colours into the forms the two sides of the Win32 API
 * need, and sends exception reports to stderr and the debugger. The sizing functions share one
 * table of per-monitor DPI entry points, filled on first use; where an entry is null, the older
 * system-wide calls serve instead. The system DPI is likewise read once and kept for the life of
 * the process.
 */
#include "Win32Support.h"

#include <bit>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>

#include "ExceptionReport.h"
#include "NativeUi.h"

namespace ui::win32 {

namespace {

// Windows 10 1607 and later; looked up at run time so the program still starts on older systems.
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

struct DpiApi {
  GetDpiForWindowFn DpiForWindow = nullptr;
  AdjustWindowRectExForDpiFn AdjustForDpi = nullptr;
  GetSystemMetricsForDpiFn MetricsForDpi = nullptr;
};

const DpiApi& TheDpiApi() {
  static const DpiApi api = [] {
    DpiApi a;
    if (HMODULE user32 = GetModuleHandleW(L"user32.dll")) {
      // GetProcAddress gives null for a function this system lacks, so each entry is tested on its
      // own before a call.
      a.DpiForWindow = std::bit_cast<GetDpiForWindowFn>(GetProcAddress(user32, "GetDpiForWindow"));
      a.AdjustForDpi = std::bit_cast<AdjustWindowRectExForDpiFn>(
          GetProcAddress(user32, "AdjustWindowRectExForDpi"));
      a.MetricsForDpi =
          std::bit_cast<GetSystemMetricsForDpiFn>(GetProcAddress(user32, "GetSystemMetricsForDpi"));
    }
    return a;
  }();
  return api;
}

}  // namespace

String WideName(std::string_view AName) {
  return FromUtf8(AName);
}

String WindowText(HWND AWindow) {
  const int length = GetWindowTextLengthW(AWindow);
  if (length <= 0) return String();
  // One unit more than the length, for the NUL: 5 characters need a buffer of 6. The reported
  // length may exceed the real text, so the result takes the count actually copied.
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(AWindow, buffer.data(), length + 1);
  return FromWide(buffer.data(), static_cast<std::size_t>(copied > 0 ? copied : 0));
}

String ToControlBreaks(const String& AText) {
  return ui::WithLineBreaks(AText, u"\r\n");
}

String FromControlBreaks(const String& AText) {
  return ui::WithLineBreaks(AText, u"\n");
}

UINT SystemDpi() {
  static const UINT dpi = [] {
    // Stays 96, a scale of one, when there is no screen DC or it reports nothing positive.
    UINT value = 96;
    if (HDC screen = GetDC(nullptr)) {
      const int pixels = GetDeviceCaps(screen, LOGPIXELSY);
      if (pixels > 0) value = static_cast<UINT>(pixels);
      ReleaseDC(nullptr, screen);
    }
    return value;
  }();
  return dpi;
}

UINT DpiOf(HWND AWindow) {
  if (AWindow != nullptr && TheDpiApi().DpiForWindow != nullptr) {
    // Zero means the window was not valid; the system DPI then stands in.
    if (const UINT dpi = TheDpiApi().DpiForWindow(AWindow); dpi != 0) return dpi;
  }
  return SystemDpi();
}

void AdjustWindowRectForDpi(RECT& ARect, DWORD AStyle, DWORD AExStyle, UINT ADpi) {
  if (TheDpiApi().AdjustForDpi != nullptr &&
      TheDpiApi().AdjustForDpi(&ARect, AStyle, FALSE, AExStyle, ADpi)) {
    return;
  }
  // ADpi plays no part here: the frame gets the system's own metrics.
  AdjustWindowRectEx(&ARect, AStyle, FALSE, AExStyle);
}

int SystemMetricForDpi(int AIndex, UINT ADpi) {
  if (TheDpiApi().MetricsForDpi != nullptr) return TheDpiApi().MetricsForDpi(AIndex, ADpi);
  return GetSystemMetrics(AIndex);
}

COLORREF ToColorRef(TColor AColor) {
  if (IsSystemColor(AColor)) return GetSysColor(static_cast<int>(AColor & 0xFF));
  // GDI expects the top byte of a COLORREF to be zero.
  return static_cast<COLORREF>(AColor & 0x00FFFFFF);
}

namespace {

// A GUI program's stderr often goes nowhere, so the debugger's output hears it too.
void ReportToDebugger(const char* AWhere, const char* AWhat) {
  // Written first because it builds no String: the conversions below may throw when memory is
  // short, and this report is then already out.
  std::fprintf(stderr, "%s: unhandled exception: %s\n", AWhere, AWhat);
  std::fflush(stderr);
  try {
    const String message = FromUtf8(AWhere) + u": unhandled exception: " + FromUtf8(AWhat) + u"\n";
    OutputDebugStringW(Wide(message));
  } catch (...) {
    OutputDebugStringW(L"unhandled exception, and no memory to describe it\n");
  }
}

}  // namespace

void InstallExceptionReporter() noexcept {
  rtl::SetExceptionReporter(&ReportToDebugger);
}

}  // namespace ui::win32

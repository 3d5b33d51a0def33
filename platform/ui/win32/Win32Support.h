#pragma once

// What every part of the Win32 backend shares: the Windows headers, text between our String and
// the wide API, 96-dpi scaling, colours, and the guard around our callbacks.

#include <string_view>

#include "EventLoopCall.h"
#include "String.h"
#include "TGraphics.h"

#include "WindowsApi.h"

namespace ui::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide text is UTF-16");

inline const wchar_t* Wide(const String& AText) {
  return reinterpret_cast<const wchar_t*>(AText.c_str());
}
inline String FromWide(const wchar_t* AText, std::size_t ALength) {
  return String(reinterpret_cast<const char16_t*>(AText), ALength);
}
// Resource names and other ASCII/UTF-8 identifiers, NUL-terminated for the API.
String WideName(std::string_view AName);

// The whole text of a window (WM_GETTEXT), as the control holds it.
String WindowText(HWND AWindow);

// Line breaks: the edit controls break lines at "\r\n" only; our text breaks them as NativeUi.h
// says, and gives them out as "\n".
String ToControlBreaks(const String& AText);    // each line break becomes "\r\n"
String FromControlBreaks(const String& AText);  // each line break becomes "\n"

// The window's DPI: per monitor where the system has it, else the system DPI.
UINT DpiOf(HWND AWindow);
UINT SystemDpi();
// A 96-dpi length at ADpi.
inline int Scale(int AValue, UINT ADpi) {
  return MulDiv(AValue, static_cast<int>(ADpi), 96);
}
// AdjustWindowRectEx at ADpi (the frame's own metrics scale too where the system can say so).
void AdjustWindowRectForDpi(RECT& ARect, DWORD AStyle, DWORD AExStyle, UINT ADpi);
int SystemMetricForDpi(int AIndex, UINT ADpi);

// A system colour's index is its low byte (COLOR_BTNFACE, ...); other colours are COLORREFs.
COLORREF ToColorRef(TColor AColor);

// Makes the runtime's exception reports (rtl::ReportException) go to the debugger's output: a GUI
// program's stderr may go nowhere. Called when the backend comes up.
void InstallExceptionReporter() noexcept;
// Our callbacks run from inside a window procedure or the message loop through
// ui::CallFromEventLoop (EventLoopCall.h).
using ui::CallFromEventLoop;

}  // namespace ui::win32

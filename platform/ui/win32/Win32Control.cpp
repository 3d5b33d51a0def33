#include "Win32Control.h"

#include <stdexcept>

#include "Win32Form.h"

namespace ui::win32 {

Win32Control::Win32Control(Win32Form& AForm, const wchar_t* AClassName, DWORD AStyle,
                           DWORD AExStyle)
    : FForm(AForm), FClassName(AClassName), FId(AForm.NextControlId()) {
  FHandle = CreateChild(AStyle, AExStyle);
  if (FHandle == nullptr) throw std::runtime_error("cannot create a control's window");
  ApplyFont(FForm.FontHandle());
  FForm.AddControl(this);
}

Win32Control::~Win32Control() {
  FForm.RemoveControl(this);
  if (FHandle != nullptr && IsWindow(FHandle)) DestroyWindow(FHandle);
}

HWND Win32Control::CreateChild(DWORD AStyle, DWORD AExStyle) const {
  const UINT dpi = FForm.Dpi();
  return CreateWindowExW(AExStyle, FClassName, L"", WS_CHILD | WS_VISIBLE | AStyle,
                         Scale(FBounds.left, dpi), Scale(FBounds.top, dpi),
                         Scale(FBounds.width, dpi), Scale(FBounds.height, dpi), FForm.Handle(),
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(FId)),
                         GetModuleHandleW(nullptr), nullptr);
}

void Win32Control::Recreate(DWORD AStyle, DWORD AExStyle) {
  HWND old = FHandle;
  HWND created = CreateChild(AStyle, AExStyle);
  if (created == nullptr) throw std::runtime_error("cannot recreate a control's window");
  const bool focused = GetFocus() == old;
  SetWindowPos(created, old, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
  SendMessageW(created, WM_SETFONT, reinterpret_cast<WPARAM>(FForm.FontHandle()), FALSE);
  PrepareWindow(created);
  SetWindowTextW(created, Wide(WindowText(old)));
  EnableWindow(created, IsWindowEnabled(old));
  FHandle = created;
  DestroyWindow(old);
  if (focused) SetFocus(created);
}

void Win32Control::SetBounds(const ui::Bounds& ABounds) {
  FBounds = ABounds;
  ApplyBounds();
}

void Win32Control::ApplyBounds() {
  const UINT dpi = FForm.Dpi();
  SetWindowPos(FHandle, nullptr, Scale(FBounds.left, dpi), Scale(FBounds.top, dpi),
               Scale(FBounds.width, dpi), Scale(FBounds.height, dpi),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void Win32Control::ApplyFont(HFONT AFont) {
  if (AFont != nullptr) SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(AFont), TRUE);
}

void Win32Control::SetText(const String& AText) {
  SetWindowTextW(FHandle, Wide(AText));
}

String Win32Control::Text() const {
  return WindowText(FHandle);
}

void Win32Control::SetEnabled(bool AEnabled) {
  EnableWindow(FHandle, AEnabled ? TRUE : FALSE);
}

bool Win32Control::Enabled() const {
  return IsWindowEnabled(FHandle) != FALSE;
}

bool Win32Control::Focused() const {
  return GetFocus() == FHandle;
}

}  // namespace ui::win32

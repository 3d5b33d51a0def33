#include "Win32Control.h"

#include <stdexcept>

#include "Win32Application.h"
#include "Win32Form.h"
#include "Win32NamedAccessible.h"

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

HWND Win32Control::CreateChild(DWORD AStyle, DWORD AExStyle) {
  const UINT dpi = FForm.Dpi();
  HWND created = CreateWindowExW(AExStyle, FClassName, L"", WS_CHILD | WS_VISIBLE | AStyle,
                                 Scale(FBounds.left, dpi), Scale(FBounds.top, dpi),
                                 Scale(FBounds.width, dpi), Scale(FBounds.height, dpi),
                                 FForm.Handle(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(FId)),
                                 GetModuleHandleW(nullptr), nullptr);
  if (created != nullptr) {
    // The window's own slot and procedure, not comctl32's SetWindowSubclass: that one keeps its
    // data in a window property, which Wine reads from wineserver on every message.
    SetWindowLongPtrW(created, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    FClassProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(created, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc)));
  }
  return created;
}

LRESULT CALLBACK Win32Control::SubclassProc(HWND AWindow, UINT AMessage, WPARAM AWParam,
                                            LPARAM ALParam) {
  auto* self = reinterpret_cast<Win32Control*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA));
  if (self == nullptr) {
    // Only a stranger can have emptied the slot: the window still gets its class's handling.
    const auto classProc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(AWindow, GCLP_WNDPROC));
    return CallWindowProcW(classProc, AWindow, AMessage, AWParam, ALParam);
  }
  if (AMessage == WM_NCDESTROY) {
    // The window's last message: it goes back to its class, which frees what it keeps.
    SetWindowLongPtrW(AWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->FClassProc));
    SetWindowLongPtrW(AWindow, GWLP_USERDATA, 0);
    return self->CallClassProc(AWindow, AMessage, AWParam, ALParam);
  }
  return self->HandleMessage(AWindow, AMessage, AWParam, ALParam);
}

LRESULT Win32Control::HandleMessage(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  // The object id travels as a DWORD in the LPARAM.
  if (AMessage == WM_GETOBJECT && static_cast<DWORD>(ALParam) == static_cast<DWORD>(OBJID_CLIENT) &&
      !FAccessibleName.empty()) {
    FForm.Application().StartCom();
    if (const LRESULT named = Win32NamedAccessible::Answer(AWindow, AWParam, FAccessibleName)) {
      return named;
    }
  }
  return CallClassProc(AWindow, AMessage, AWParam, ALParam);
}

LRESULT Win32Control::CallClassProc(HWND AWindow, UINT AMessage, WPARAM AWParam,
                                    LPARAM ALParam) const {
  return CallWindowProcW(FClassProc, AWindow, AMessage, AWParam, ALParam);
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

// A hidden form (as while its layout is applied) is drawn whole when it shows, so its controls are
// not invalidated before: under Wine each invalidation is a request to wineserver.
void Win32Control::ApplyBounds() {
  const UINT dpi = FForm.Dpi();
  const UINT redraw = IsWindowVisible(FForm.Handle()) ? 0 : SWP_NOREDRAW;
  SetWindowPos(FHandle, nullptr, Scale(FBounds.left, dpi), Scale(FBounds.top, dpi),
               Scale(FBounds.width, dpi), Scale(FBounds.height, dpi),
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER | redraw);
}

void Win32Control::ApplyFont(HFONT AFont) {
  if (AFont == nullptr) return;
  SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(AFont),
               IsWindowVisible(FForm.Handle()));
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

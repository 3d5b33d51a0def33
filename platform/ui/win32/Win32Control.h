#pragma once

#include "NativeUi.h"
#include "Win32Support.h"

namespace ui::win32 {

class Win32Form;

// What every control shares: one child window of the form, owned by this object. Bounds are
// kept at 96 dpi and scaled to the form's DPI, again when that changes.
//
// Each window of the control is subclassed once, here, for its whole life: its user-data slot
// holds this object and its procedure is SubclassProc from its creation to its WM_NCDESTROY, which
// hands it back to its window class and empties the slot. A derived control handles messages by
// overriding HandleMessage, never by subclassing again; so every message, the destroy messages
// included, reaches the window class's own procedure unless a handler answers it itself.
// The window is destroyed by Win32Control's destructor, when the derived part is gone: its last
// messages get the handling all controls share, then the window class's own.
class Win32Control : public virtual ui::NativeControl {
 public:
  ~Win32Control() override;
  Win32Control(const Win32Control&) = delete;
  Win32Control& operator=(const Win32Control&) = delete;

  HWND Handle() const { return FHandle; }
  Win32Form& Form() const { return FForm; }

  void SetBounds(const ui::Bounds& ABounds) override;
  void SetText(const String& AText) override;
  String Text() const override;
  void SetEnabled(bool AEnabled) override;
  bool Enabled() const override;
  bool Focused() const override;
  // Screen readers get it as the name of the control's client object (WM_GETOBJECT); empty: the
  // system's own.
  void SetAccessibleName(const String& AName) override { FAccessibleName = AName; }
  String AccessibleName() const override { return FAccessibleName; }

  // From the form: a WM_COMMAND notification of this control.
  virtual void HandleCommand(WORD /*ACode*/) {}
  void ApplyFont(HFONT AFont);
  void ApplyBounds();

 protected:
  Win32Control(Win32Form& AForm, const wchar_t* AClassName, DWORD AStyle, DWORD AExStyle);

  // Replaces the window with one of the new styles, for the styles a control reads only when it
  // is created. Text, enabled state, font, place in the tab order and focus carry over.
  void Recreate(DWORD AStyle, DWORD AExStyle);
  // Called on a recreated window before its text goes back in.
  virtual void PrepareWindow(HWND /*AWindow*/) {}

  // Every message of a window of this control but WM_NCDESTROY, on the main thread; AWindow may
  // be one that Recreate is replacing. This one answers screen readers with the accessible name
  // and passes the rest on to the window class (CallClassProc); an override passes on what it
  // does not answer itself to this one.
  virtual LRESULT HandleMessage(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam);
  // The window class's own procedure, as if the window were not subclassed.
  LRESULT CallClassProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) const;

 private:
  // A window of the control, subclassed (see above).
  HWND CreateChild(DWORD AStyle, DWORD AExStyle);
  static LRESULT CALLBACK SubclassProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam);

  Win32Form& FForm;
  const wchar_t* FClassName;
  int FId;
  HWND FHandle = nullptr;
  // The class's own procedure: every window of the control is of the same class.
  WNDPROC FClassProc = nullptr;
  ui::Bounds FBounds;
  String FAccessibleName;
};

}  // namespace ui::win32

#pragma once

#include "Win32Control.h"

namespace ui::win32 {

// A multi-line EDIT control. Lines are the control's own: word-wrapped pieces count as lines
// (EM_GETLINECOUNT), line breaks are "\r\n" inside and "\n" outside.
//
// Drawing while lines go in: a visible EDIT with a scroll bar costs several milliseconds a line
// under Wine, almost all of it drawing its scroll bar. So the first line appended while the memo
// is on screen takes it off screen (WS_VISIBLE, as WM_SETREDRAW does) and asks the application
// to bring it back from the message loop, once, for every line appended until then. Every line
// still goes into the control when it is appended, so what the memo holds, counts and returns is
// exactly what it would be line by line; only the painting waits.
class Win32Memo final : public Win32Control, public ui::NativeMemo {
 public:
  explicit Win32Memo(Win32Form& AForm);
  ~Win32Memo() override;

  void SetText(const String& AText) override;
  String Text() const override;

  int LineCount() const override;
  // Throws std::out_of_range outside 0 .. LineCount() - 1.
  String Line(int AIndex) const override;
  void AppendLine(const String& AText) override;
  void Clear() override;
  void SetScrollBars(ui::ScrollBars AValue) override;
  ui::ScrollBars ScrollBars() const override { return FScrollBars; }
  void SetWordWrap(bool AValue) override;
  bool WordWrap() const override { return FWordWrap; }
  void SetReadOnly(bool AValue) override;
  bool ReadOnly() const override;

  // From the application (or before anything else needs the memo on screen): draws again.
  void ResumeRedraw();

 protected:
  void PrepareWindow(HWND AWindow) override;

 private:
  void HoldRedraw();
  // Scroll bars and word wrap are read by the EDIT class only when it is created.
  void ApplyCreationStyle();
  bool EndsInsideALine() const;

  // The settings the window was last created with (ApplyCreationStyle).
  ui::ScrollBars FScrollBars = ui::ScrollBars::None;
  bool FWordWrap = true;
  bool FRedrawHeld = false;
};

}  // namespace ui::win32

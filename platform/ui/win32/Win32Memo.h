#pragma once

#include "Win32Control.h"

namespace ui::win32 {

// A multi-line EDIT control. Lines are those of the text, between its line breaks: a line that
// word wrap shows on several rows is still one, as on every backend (the control's own line
// messages count rows). Line breaks are "\r\n" inside and "\n" outside.
//
// Appending: under Wine, asking the control where its last line starts and how long it is, or
// moving the caret, walks its line list, so those costs grew with the text. The memo keeps what
// an append needs (the text's length and lines, whether its last line is finished), asks the
// control only for its selection, and moves the caret only when the user moved it. Text changed by
// anyone else (EN_CHANGE that is not ours, or a message that can change the text) makes the memo
// read the control again, once, when next needed.
//
// Drawing while lines go in: a visible EDIT with a scroll bar costs several milliseconds a line
// under Wine, almost all of it drawing its scroll bar. So the first line appended while the memo
// is on screen takes it off screen (WS_VISIBLE, as WM_SETREDRAW does) and asks the application
// to bring it back from the message loop, once, for every line appended until then. Every line
// still goes into the control when it is appended, so what the memo holds, counts and returns is
// exactly what it would be line by line; only the painting waits.
//
// Long lines: Wine's EDIT wraps a line in time that grows with the square of its length (a pasted
// megabyte: minutes). While the memo holds a line longer than kLongLine it does not wrap (the
// window is made again without word wrap), and wraps again once no such line is left. Text
// that holds such a line (a paste, EM_REPLACESEL, an append) is looked at before the control gets
// it; what the user's edits make of the lines around it (a character typed, two lines joined) is
// looked at after, from the message loop. Either way no line longer than twice the limit is ever
// wrapped.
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

  void HandleCommand(WORD ACode) override;

  // From the application (or before anything else needs the memo on screen): draws again.
  void ResumeRedraw();

 protected:
  void PrepareWindow(HWND AWindow) override;
  LRESULT HandleMessage(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) override;

 private:
  // The EDIT class's own handling of a message to the memo's current window.
  LRESULT CallEdit(UINT AMessage, WPARAM AWParam, LPARAM ALParam) const;

  void HoldRedraw();
  // Scroll bars and word wrap are read by the EDIT class only when it is created.
  void ApplyCreationStyle();
  // The window's text as the memo last knew it, read again after an edit of the user's.
  void Refresh() const;
  void TextReplaced(const String& AText);
  bool Wraps() const { return FWordWrap && !FLongLines; }
  // Stops wrapping before AInsert goes in when it holds a long line; false if nothing changed.
  bool MakeRoomFor(const String& AInsert);
  // After the user's edits: wraps again when no long line is left, or stops when one came.
  void CheckLongLines();

  // The settings the window was last created with (ApplyCreationStyle).
  ui::ScrollBars FScrollBars = ui::ScrollBars::None;
  bool FWordWrap = true;
  bool FLongLines = false;  // wrapping held off: a line longer than kLongLine is in the control
  bool FRedrawHeld = false;

  // What the control holds, kept by the memo (see above); FStale: read it again first.
  mutable int FLength = 0;
  mutable int FLines = 0;
  mutable bool FEndsOpen = false;  // the last line has no line break yet
  mutable bool FStale = false;
  bool FOwnChange = false;    // EN_CHANGE now comes from the memo's own message
  bool FCheckPosted = false;  // a long-line check waits in the window's queue
};

}  // namespace ui::win32

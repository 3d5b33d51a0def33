#pragma once

#include <string_view>

#include "Win32Support.h"

namespace ui::win32 {

class Win32Memo;

// Whether a memo's window wraps. Wine's EDIT wraps a line in time that grows with the square of
// its length (a pasted megabyte: minutes). While the memo holds a long line (IsLongLine) it does
// not wrap (the window is made again without word wrap), and wraps again once no such line is
// left. Text that holds such a line (a paste, EM_REPLACESEL, an append) is looked at before the
// control gets it (StopWrappingFor); what the user's edits make of the lines around it (a
// character typed, two lines joined) is looked at after, from the message loop (PostCheck).
// Either way no line longer than twice the limit is ever wrapped.
//
// Undo and the window made again: a new window has no undo record. So when the user's edit (a
// paste, a typed character) takes the last long line away, the window waits to wrap again until
// that edit can no longer be undone (the next append empties the record): Ctrl+Z brings the
// line back.
class Win32MemoWrap {
 public:
  // Posted to the memo's own window: look for long lines once the user's edit is over.
  static constexpr UINT kCheckMessage = WM_APP + 1;

  explicit Win32MemoWrap(Win32Memo& AMemo) : FMemo(AMemo) {}

  // The memo's setting, and whether its window wraps now.
  bool WordWrap() const { return FWordWrap; }
  bool Wraps() const { return FWordWrap && !FLongLines; }
  // The setting, for a control that holds AText; the memo then makes its window again.
  void SetWordWrap(bool AValue, std::u16string_view AText);
  // The control's text is to be AText: the window made again first if it must wrap otherwise.
  void TextReplaced(std::u16string_view AText);
  // Stops wrapping before AInsert goes in when it holds a long line; false if nothing changed.
  bool StopWrappingFor(std::u16string_view AInsert);
  // After the user's edits: a check from the message loop, once.
  void PostCheck();
  // The window's kCheckMessage.
  void CheckArrived();
  // After an append, which empties the control's undo record.
  void Appended();
  // The window was made again: a check posted to the old one went with it.
  void WindowRecreated() { FCheckPosted = false; }

 private:
  // Wraps again when no long line is left, or stops when one came.
  void CheckLongLines();

  Win32Memo& FMemo;
  bool FWordWrap = true;
  bool FLongLines = false;    // wrapping held off: a long line is in the control
  bool FCheckPosted = false;  // a long-line check waits in the window's queue
  bool FRewrapWaits = false;  // wrapping again waits until the user's last edit cannot be undone
};

}  // namespace ui::win32

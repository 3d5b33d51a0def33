#pragma once

#include <cstddef>
#include <string_view>

#include "Win32Control.h"
#include "Win32MemoAppends.h"
#include "Win32MemoLineCounts.h"
#include "Win32MemoPaste.h"
#include "Win32MemoRedraw.h"
#include "Win32MemoWrap.h"

namespace ui::win32 {

// A multi-line EDIT control. Lines are those of the text, between its line breaks: a line that
// word wrap shows on several rows is still one, as on every backend (the control's own line
// messages count rows). Line breaks are "\r\n" inside and "\n" outside.
//
// Its parts, each in its own unit: the line counts it keeps so that an append need not ask the
// control (Win32MemoLineCounts), the lines of a burst that go into the control together
// (Win32MemoAppends), its drawing held back while lines go in (Win32MemoRedraw), its
// window without word wrap while it holds a long line (Win32MemoWrap), and pastes that go in in
// pieces from the message loop (Win32MemoPaste). The memo asks the control only for its
// selection when it appends, and moves the caret only when the user moved it. Text changed by
// anyone else (EN_CHANGE that is not ours, or a message that can change the text) makes the memo
// count the control's text again, once, when next needed.
//
// The user's edits (typed characters, WM_PASTE, EM_REPLACESEL from outside the memo) go in by
// MemoEditFits; a refused one beeps (MessageBeep) and changes nothing. Typed and replaced text
// goes in as MemoInput makes it, as a paste and an append do.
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
  bool WordWrap() const override { return FWrap.WordWrap(); }
  void SetReadOnly(bool AValue) override;
  bool ReadOnly() const override;

  void HandleCommand(WORD ACode) override;

  // How many of the user's edits were refused, for the memo's tests (a beep leaves no trace).
  int Refusals() const { return FRefusals; }

 protected:
  void PrepareWindow(HWND AWindow) override;
  // Hands each message to the part that handles it.
  LRESULT HandleMessage(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) override;

 private:
  // The memo's parts use what the memo has of the control.
  friend class Win32MemoAppends;
  friend class Win32MemoPaste;
  friend class Win32MemoRedraw;
  friend class Win32MemoWrap;

  // The user's edits, from HandleMessage; each passes on what it does not answer itself.
  LRESULT CharTyped(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam);
  LRESULT KeyPressed(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam);
  LRESULT PasteAsked(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam);
  LRESULT SelectionReplaced(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam);

  // The EDIT class's own handling of a message to the memo's current window.
  LRESULT CallEdit(UINT AMessage, WPARAM AWParam, LPARAM ALParam) const;
  // Puts AText in place of the selection, as the memo's own change.
  void ReplaceSelection(const String& AText, bool AUndoable);
  bool OwnChange() const { return FOwnChange; }
  // The lines appended and not yet in the control, now (Win32MemoAppends).
  void PutAppendedIn() const;

  // Scroll bars and word wrap are read by the EDIT class only when it is created.
  void ApplyCreationStyle();
  // The counts, counted again first when the control's text changed behind the memo's back.
  const Win32MemoLineCounts& CurrentCounts() const;

  // The control's own text, asked of the EDIT class (the window's messages answer as the memo).
  String ControlText() const;
  // The memo's text: the control's, with the rest of a paste in its place; and its length.
  String Contents() const;
  std::size_t ContentsLength() const;
  // Whether the user's AInsert (its line breaks CR LF) may replace the selection, or with
  // AAfterPaste go in after the paste on its way (MemoEditFits); beeps when not.
  bool UserEditFits(std::u16string_view AInsert, bool AAfterPaste);

  // The settings the window was last created with (ApplyCreationStyle).
  ui::ScrollBars FScrollBars = ui::ScrollBars::None;
  bool FOwnChange = false;  // EN_CHANGE now comes from the memo's own message
  int FRefusals = 0;

  mutable Win32MemoLineCounts FCounts;
  mutable Win32MemoAppends FAppends;  // put in from what only reads the control
  Win32MemoRedraw FRedraw;
  Win32MemoWrap FWrap;
  Win32MemoPaste FPaste;  // last: it uses the others
};

}  // namespace ui::win32

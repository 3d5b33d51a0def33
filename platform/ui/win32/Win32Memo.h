#pragma once

#include <cstddef>
#include <optional>

#include "Win32Control.h"
#include "Win32Timer.h"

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
// Even so Wine's EDIT walks its whole list of rows at each insertion, some 25 µs per 1000 lines. So
// the lines appended while the memo is held off screen (below) go into the control together, with
// one message, when the loop brings it back or anything else comes to its window first; what the
// memo counts and returns includes them from the moment they are appended.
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
//
// Pasting: the memo puts the clipboard's text in itself, however the paste is asked for (Ctrl+V,
// Shift+Insert, the control's menu: WM_PASTE), reading the clipboard once, when it is asked for,
// with every line break made CR LF. The control breaks lines at CR LF only: a text whose lines end
// in CR or U+2029 alone would be one row to it, which it wraps in time that grows with the square
// of its length. Wine's EDIT lays out each line it is given as a whole, about 25 µs a line and 0.3
// µs a character, so the paste goes in in pieces of whole lines from the message loop (a timer's
// ticks, which come after input and painting), some tens of milliseconds at a time: between them
// the window answers and a close is handled. A line is never split, so one line of ten million
// characters still takes the control seconds, once to take it and again for every paint while it
// is in view. A paste that needs the window without word wrap starts from a message posted to the
// window (the control may be inside one of its own handlers, such as its menu), which a window
// made again before it arrives gets anew.
// From the moment it is asked for, the paste is part of the memo's text: Text, LineCount and Line
// see it whole, and so do WM_GETTEXT and WM_GETTEXTLENGTH from anyone (a screen reader, another
// program), which wait for nothing; the user's keys and clicks in the log, the other messages
// that read or change its text or selection, AppendLine and the settings that make the window
// again put the rest in first; SetText and Clear drop the rest with the text they replace. A
// paste asked for while one is on its way goes in right after it. The control's undo takes a
// paste back whole, as it does its own, unless a new window came in the middle of it (one with a
// long line after a wrapped start).
// Undo and the window made again: a new window has no undo record. So when the user's edit (a
// paste, a typed character) takes the last long line away, the window waits to wrap again until
// that edit can no longer be undone (the next append empties the record): Ctrl+Z brings the
// line back.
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
  bool WordWrap() const override { return FWordWrap; }
  void SetReadOnly(bool AValue) override;
  bool ReadOnly() const override;

  void HandleCommand(WORD ACode) override;

  // From the application (or before anything else needs the memo on screen): draws again.
  void ResumeRedraw();

  // How many of the user's edits were refused, for the memo's tests (a beep leaves no trace).
  int Refusals() const { return FRefusals; }

 protected:
  void PrepareWindow(HWND AWindow) override;
  LRESULT HandleMessage(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) override;

 private:
  // A paste on its way into the control (see above).
  struct Paste {
    String text;            // all of it, its line breaks CR LF
    std::size_t done = 0;   // how much of it the control holds
    DWORD start = 0;        // where the rest goes: the selection the paste replaces, and once
    DWORD end = 0;          // it has begun, the caret after what went in
    bool undoable = true;   // the control's undo record holds what went in
    std::size_t piece = 0;  // units the next piece may take (see Win32Memo.cpp)
  };

  // The EDIT class's own handling of a message to the memo's current window.
  LRESULT CallEdit(UINT AMessage, WPARAM AWParam, LPARAM ALParam) const;

  void HoldRedraw();
  // The lines appended and not yet in the control, now (see above).
  void PutAppendedIn() const;
  // Wrapping again waited for the user's undo, which an append empties.
  void CheckRewrapAfterAppend();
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
  void PostLongLineCheck();

  // The control's own text, asked of the EDIT class (the window's messages answer as the memo).
  String ControlText() const;
  // The memo's text: the control's, with the rest of a paste in its place; and its length.
  String Contents() const;
  std::size_t ContentsLength() const;
  // Whether the user's AInsert (its line breaks CR LF) may replace the selection, or with
  // AAfterPaste go in after the paste on its way (MemoEditFits); beeps when not.
  bool UserEditFits(std::u16string_view AInsert, bool AAfterPaste);
  // From WM_PASTE.
  void BeginPaste();
  // The window without word wrap if the paste needs it, before anything of it goes in.
  void PrepareForPaste();
  // Pieces until the time for them is up or the paste is in; the timer brings the next ones.
  void PasteSome();
  void PastePiece();
  // The rest of the paste, now.
  void FinishPaste();
  void DropPaste();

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
  mutable String FAppended;         // appended, not yet in the control; counted in FLength
  mutable bool FOwnChange = false;  // EN_CHANGE now comes from the memo's own message
  bool FCheckPosted = false;        // a long-line check waits in the window's queue
  bool FRewrapWaits = false;  // wrapping again waits until the user's last edit cannot be undone
  int FRefusals = 0;

  std::optional<Paste> FPaste;
  bool FPasteStartPosted = false;  // the paste waits for its message to the window
  Win32Timer FPasteTimer;
};

}  // namespace ui::win32

#pragma once

#include <cstddef>
#include <optional>

#include "String.h"
#include "Win32MemoHeldInput.h"
#include "Win32Support.h"
#include "Win32Timer.h"

namespace ui::win32 {

class Win32Application;
class Win32Memo;
class Win32MemoRedraw;
class Win32MemoWrap;

// A memo's paste. The memo puts the clipboard's text in itself, however the paste is asked for
// (Ctrl+V, Shift+Insert, the control's menu: WM_PASTE), reading the clipboard once, when it is
// asked for, with every line break made CR LF. The control breaks lines at CR LF only: a text
// whose lines end in CR or U+2029 alone would be one row to it, which it wraps in time that grows
// with the square of its length. Wine's EDIT lays out each line it is given as a whole, about
// 25 µs a line and 0.3 µs a character, so the paste goes in in pieces of whole lines from the
// message loop (a timer's ticks, which come after input and painting), some tens of milliseconds
// at a time: between them the window answers and a close is handled. A line is never split, so one
// line of ten million characters still takes the control seconds, once to take it and again for
// every paint while it is in view. A paste that needs the window without word wrap starts from a
// message posted to the window (the control may be inside one of its own handlers, such as its
// menu), which a window made again before it arrives gets anew.
//
// From the moment it is asked for, the paste is part of the memo's text: Text, LineCount and Line
// see it whole, and so do WM_GETTEXT and WM_GETTEXTLENGTH from anyone (a screen reader, another
// program), which wait for nothing. The user's keys and clicks in the log wait for the rest to go
// in, the window answering meanwhile, and are then handled in order (Win32MemoHeldInput); the
// other messages that read or change its text or selection, AppendLine and the settings that
// make the window again put the rest in first; SetText and Clear drop the rest with the text they
// replace, after the user's input that waited. A
// paste asked for while one is on its way goes in right after it. The control's undo takes a
// paste back whole, as it does its own, unless a new window came in the middle of it (one with a
// long line after a wrapped start).
class Win32MemoPaste {
 public:
  // Posted to the memo's own window: a paste that waits for the window without word wrap.
  static constexpr UINT kStartMessage = WM_APP + 2;

  Win32MemoPaste(Win32Memo& AMemo, Win32MemoWrap& AWrap, Win32MemoRedraw& ARedraw,
                 Win32Application& AApplication);

  bool Pending() const { return FPaste.has_value(); }

  // Before the memo handles a message of its window AWindow: answers what reads the text from
  // outside (with the paste whole), and puts the rest in before what reads or changes the text
  // or selection. An answer: the memo's answer to the message.
  std::optional<LRESULT> Intercept(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam);
  // From WM_PASTE.
  void Begin();
  // The window's kStartMessage.
  void StartArrived();
  // The rest of the paste, now.
  void Finish();
  // The rest of the paste gone with the text it was to go into.
  void Drop();
  // The window was made again.
  void WindowRecreated();

  // The memo's text: AControlText (the control's) with the rest of the paste in its place; and
  // its length, from the control's.
  String Contents(String AControlText) const;
  std::size_t ContentsLength(std::size_t AControlLength) const;
  // Where in Contents(AControlText) the paste on its way ends: what is pasted after it goes there.
  std::size_t EndInContents(const String& AControlText) const;

 private:
  // A paste on its way into the control.
  struct Paste {
    String text;            // all of it, its line breaks CR LF
    std::size_t done = 0;   // how much of it the control holds
    DWORD start = 0;        // where the rest goes: the selection the paste replaces, and once
    DWORD end = 0;          // it has begun, the caret after what went in
    bool undoable = true;   // the control's undo record holds what went in
    std::size_t piece = 0;  // units the next piece may take (see Win32MemoPaste.cpp)
  };

  // The window without word wrap if the paste needs it, before anything of it goes in.
  void Prepare();
  // Pieces until the time for them is up or the paste is in; the timer brings the next ones.
  void PasteSome();
  void PastePiece();
  void DropRest();

  Win32Memo& FMemo;
  Win32MemoWrap& FWrap;
  Win32MemoRedraw& FRedraw;
  std::optional<Paste> FPaste;
  Win32MemoHeldInput FHeld;   // the user's input that waits for FPaste
  bool FStartPosted = false;  // the paste waits for its message to the window
  Win32Timer FTimer;
};

}  // namespace ui::win32

#pragma once

#include <array>
#include <deque>

#include "Win32Support.h"

namespace ui::win32 {

// The user's keys and clicks in the memo while a paste is on its way, held back and handled once
// it is in, in the order they came: they act on the text as the user saw it asked for, with the
// paste whole, and meanwhile the window goes on answering (putting the rest of a paste in first
// took up to 3 s at the log's limit). Each is handled with the keyboard's state as it was when it
// came (Ctrl+End stays Ctrl+End, a shift-click a shift-click). A button pressed in the memo whose
// release went to another window is released where it was pressed.
class Win32MemoHeldInput {
 public:
  // Whether AMessage is the user's input that waits for a paste: a key or character (not a
  // modifier alone, an input method's composition or a system key), a button pressed or the
  // context menu asked for; once one waits, what follows it too (a release, the mouse moving).
  bool Holds(UINT AMessage, WPARAM AWParam) const;
  // Keeps AMessage, with the keyboard's state now.
  void Hold(UINT AMessage, WPARAM AWParam, LPARAM ALParam);
  bool Empty() const { return FHeld.empty(); }
  // Hands the oldest to AWindow, as it came; false when none waits.
  bool HandOverNext(HWND AWindow);

 private:
  struct Input {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::array<BYTE, 256> keys;
  };

  std::deque<Input> FHeld;
};

}  // namespace ui::win32

#pragma once

#include "Win32Support.h"

namespace ui::win32 {

class Win32HeldRedraws;
class Win32Memo;

// A memo's drawing held back while lines go in: a visible EDIT with a scroll bar costs several
// milliseconds a line under Wine, almost all of it drawing its scroll bar. So the first line
// appended while the memo is on screen takes it off screen (WS_VISIBLE, as WM_SETREDRAW does) and
// asks the application (Win32HeldRedraws) to bring it back from the message loop, once, for every
// line appended until then. The lines appended meanwhile go into the control together, before it
// is shown again (Win32MemoAppends); what the memo counts and returns is exactly what it would be
// line by line.
class Win32MemoRedraw {
 public:
  Win32MemoRedraw(const Win32Memo& AMemo, Win32HeldRedraws& AHeld);
  // The window outlives the memo's part of the object (Win32Control destroys it): only the
  // application may still know this one.
  ~Win32MemoRedraw();
  Win32MemoRedraw(const Win32MemoRedraw&) = delete;
  Win32MemoRedraw& operator=(const Win32MemoRedraw&) = delete;

  // Nothing while the window is hidden: nothing is drawn anyway.
  void Hold();
  // From the application (or before anything else needs the memo on screen): draws again.
  void Resume();
  bool Held() const { return FIsHeld; }

 private:
  const Win32Memo& FMemo;
  Win32HeldRedraws& FHeld;
  bool FIsHeld = false;
};

}  // namespace ui::win32

#pragma once

#include "String.h"

namespace ui::win32 {

class Win32Memo;

// The lines appended while the memo is held off screen (Win32MemoRedraw), waiting to go into the
// control together, with one message: Wine's EDIT walks its whole list of rows at each insertion,
// some 25 µs per 1000 lines, so a burst of lines put in one by one cost more the longer the log.
// What the memo counts (Win32MemoLineCounts) and returns includes them from the moment they are
// appended; they go into the control when the loop brings the memo back on screen, or before
// anything else reads the control or comes to its window.
class Win32MemoAppends {
 public:
  explicit Win32MemoAppends(Win32Memo& AMemo) : FMemo(AMemo) {}

  // AInsert (its line breaks CR LF) goes in after what waits, now unless AWait.
  void Add(const String& AInsert, bool AWait);
  // What waits, into the control at its end, now.
  void PutIn();
  // What waits is gone with the text it was to follow.
  void Drop() { FWaiting.clear(); }

 private:
  Win32Memo& FMemo;
  String FWaiting;
};

}  // namespace ui::win32

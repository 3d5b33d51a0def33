#pragma once

#include <vector>

#include "Win32Support.h"

namespace ui::win32 {

class Win32MemoRedraw;

// The application's memos whose drawing is held back while lines go in (Win32MemoRedraw): one
// message posted to the call queue's window brings all of them back once the loop runs again.
class Win32HeldRedraws {
 public:
  // Posted to the call queue's window.
  static constexpr UINT kResumeMessage = WM_APP + 2;

  // The call queue's window, from Initialize to Finalize; nullptr: none, so nothing is held.
  void SetWindow(HWND AWindow);
  // False if it cannot: the memo then draws as it goes.
  bool Hold(Win32MemoRedraw* AMemo);
  void Forget(Win32MemoRedraw* AMemo);
  // Brings back every held memo now: before anything reads the screen or moves the focus.
  void ResumeAll();
  // The window's kResumeMessage.
  void ResumeArrived();

 private:
  HWND FWindow = nullptr;
  bool FResumePosted = false;
  std::vector<Win32MemoRedraw*> FHeld;
};

}  // namespace ui::win32

#include "Win32HeldRedraws.h"

#include <algorithm>
#include <utility>

#include "Win32MemoRedraw.h"

namespace ui::win32 {

void Win32HeldRedraws::SetWindow(HWND AWindow) {
  FWindow = AWindow;
  FHeld.clear();
}

bool Win32HeldRedraws::Hold(Win32MemoRedraw* AMemo) {
  if (FWindow == nullptr) return false;
  if (!FResumePosted) {
    FResumePosted = PostMessageW(FWindow, kResumeMessage, 0, 0) != 0;
    if (!FResumePosted) return false;
  }
  if (std::find(FHeld.begin(), FHeld.end(), AMemo) == FHeld.end()) FHeld.push_back(AMemo);
  return true;
}

void Win32HeldRedraws::Forget(Win32MemoRedraw* AMemo) {
  std::erase(FHeld, AMemo);
}

void Win32HeldRedraws::ResumeAll() {
  const std::vector<Win32MemoRedraw*> held = std::move(FHeld);
  FHeld.clear();
  for (Win32MemoRedraw* memo : held) memo->Resume();
}

void Win32HeldRedraws::ResumeArrived() {
  FResumePosted = false;
  ResumeAll();
}

}  // namespace ui::win32

#include "Win32MemoRedraw.h"

#include "Win32HeldRedraws.h"
#include "Win32Memo.h"

namespace ui::win32 {

Win32MemoRedraw::Win32MemoRedraw(const Win32Memo& AMemo, Win32HeldRedraws& AHeld)
    : FMemo(AMemo), FHeld(AHeld) {}

Win32MemoRedraw::~Win32MemoRedraw() {
  FHeld.Forget(this);
}

void Win32MemoRedraw::Hold() {
  if (FIsHeld || !IsWindowVisible(FMemo.Handle())) return;  // hidden: nothing is drawn anyway
  if (!FHeld.Hold(this)) return;
  // Without WS_VISIBLE nothing of the window is drawn: what WM_SETREDRAW FALSE does in
  // DefWindowProc. Done by hand because Wine's EDIT handles WM_SETREDRAW itself, keeps
  // WS_VISIBLE, and so still draws its scroll bar for every line.
  HWND h = FMemo.Handle();
  SetWindowLongPtrW(h, GWL_STYLE,
                    GetWindowLongPtrW(h, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
  FIsHeld = true;
}

void Win32MemoRedraw::Resume() {
  if (!FIsHeld) return;
  FMemo.PutAppendedIn();
  FIsHeld = false;
  FHeld.Forget(this);
  HWND h = FMemo.Handle();
  SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) | WS_VISIBLE);
  FMemo.CallEdit(EM_SCROLLCARET, 0, 0);
  RedrawWindow(h, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace ui::win32

/*
 * Creates a push button that Tab can reach and passes its clicks to a callback, if one is set.
 */
#include "Win32Button.h"

namespace ui::win32 {

Win32Button::Win32Button(Win32Form& AForm, std::function<void()> AOnClick)
    : Win32Control(AForm, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0),
      FOnClick(std::move(AOnClick)) {}

void Win32Button::HandleCommand(WORD ACode) {
  if (ACode == BN_CLICKED && FOnClick) FOnClick();
}

}  // namespace ui::win32

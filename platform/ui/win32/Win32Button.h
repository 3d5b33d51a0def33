#pragma once

#include <functional>

#include "Win32Control.h"

namespace ui::win32 {

// A push button; a click (mouse, keyboard or BM_CLICK) reaches the callback through BN_CLICKED.
class Win32Button final : public Win32Control {
 public:
  Win32Button(Win32Form& AForm, std::function<void()> AOnClick);

  void HandleCommand(WORD ACode) override;

 private:
  std::function<void()> FOnClick;
};

}  // namespace ui::win32

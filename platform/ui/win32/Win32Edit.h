#pragma once

#include "Win32Control.h"

namespace ui::win32 {

// A single-line text box.
class Win32Edit final : public Win32Control {
 public:
  explicit Win32Edit(Win32Form& AForm);
};

}  // namespace ui::win32

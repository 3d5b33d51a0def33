#pragma once

// How every backend runs our callbacks from inside its event processing (a window procedure, a
// message loop, Qt's event dispatch), which an exception must never unwind.

#include <functional>
#include <type_traits>
#include <utility>

#include "ExceptionReport.h"

namespace ui {

// Runs AProc; what it throws is reported through rtl::ReportException(AWhere) and dropped, and the
// loop goes on. An empty std::function does nothing.
template <class F>
void CallFromEventLoop(const char* AWhere, F&& AProc) noexcept {
  try {
    if constexpr (std::is_same_v<std::remove_cvref_t<F>, std::function<void()>>) {
      if (!AProc) return;
    }
    std::forward<F>(AProc)();
  } catch (...) {
    rtl::ReportException(AWhere);
  }
}

// A timer's tick: runs a copy of AOnTick, because the callback may destroy the timer and with it
// AOnTick; guarded as above.
inline void CallTimerTick(const std::function<void()>& AOnTick) noexcept {
  CallFromEventLoop("a timer's tick", [&AOnTick] {
    const std::function<void()> onTick = AOnTick;
    if (onTick) onTick();
  });
}

}  // namespace ui

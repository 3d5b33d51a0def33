#pragma once

#include <functional>

#include "NativeUi.h"
#include "Win32Support.h"

namespace ui::win32 {

class Win32Application;

// A WM_TIMER of the application's call-queue window (so modal loops tick it too), under an id of
// its own that no other timer of the application ever has: a WM_TIMER of a timer that is gone,
// still in the queue after KillTimer, reaches none.
class Win32Timer final : public ui::NativeTimer {
 public:
  Win32Timer(Win32Application& AApplication, std::function<void()> AOnTick);
  ~Win32Timer() override;
  Win32Timer(const Win32Timer&) = delete;
  Win32Timer& operator=(const Win32Timer&) = delete;

  void Start(std::uint32_t AIntervalMs) override;
  void Stop() override;

  UINT_PTR Id() const { return FId; }
  // The application's window procedure, at each WM_TIMER of this timer: runs the callback,
  // guarded, which may destroy the timer (CallTimerTick).
  void Tick() const;

 private:
  Win32Application& FApplication;
  const UINT_PTR FId;
  std::function<void()> FOnTick;
};

}  // namespace ui::win32

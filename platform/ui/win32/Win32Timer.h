#pragma once

#include <functional>

#include "NativeUi.h"

namespace ui::win32 {

class Win32Application;

// A WM_TIMER of the application's call-queue window (so modal loops tick it too), identified by
// this object's address while it runs.
class Win32Timer final : public ui::NativeTimer {
 public:
  Win32Timer(Win32Application& AApplication, std::function<void()> AOnTick);
  ~Win32Timer() override;
  Win32Timer(const Win32Timer&) = delete;
  Win32Timer& operator=(const Win32Timer&) = delete;

  void Start(std::uint32_t AIntervalMs) override;
  void Stop() override;

  // The application's window procedure, at each WM_TIMER of this timer.
  void Tick() const;

 private:
  Win32Application& FApplication;
  std::function<void()> FOnTick;
};

}  // namespace ui::win32

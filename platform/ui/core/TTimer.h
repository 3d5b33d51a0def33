#pragma once

// A repeating timer of the application's message loop, for code that must look at something now
// and then. Main thread only, while the application object exists.
//
// A disabled timer, or one whose interval is 0, has nothing running in the loop: it neither
// wakes the program nor calls back. Destroying a timer stops it, also from its own OnTimer.

#include <cstdint>
#include <memory>

#include "NativeUi.h"
#include "TObject.h"

class TTimer : public TObject {
 public:
  TTimer();  // disabled, interval 1000 ms
  ~TTimer() override;
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  // Milliseconds between ticks; a change restarts the count of an enabled timer.
  std::uint32_t Interval() const { return FInterval; }
  void SetInterval(std::uint32_t AValue);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  // Runs on the main thread at each tick, with the timer as Sender.
  TNotifyEvent OnTimer() const { return FOnTimer; }
  void SetOnTimer(TNotifyEvent AValue) { FOnTimer = AValue; }

 private:
  void Tick();
  void Update();

  std::unique_ptr<ui::NativeTimer> FNative;
  std::uint32_t FInterval = 1000;
  bool FEnabled = false;
  TNotifyEvent FOnTimer;
};

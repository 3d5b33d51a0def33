/*
 * Passes start and stop to the application under an id taken at construction, and runs the stored
 * callback whenever Tick is called.
 */
#include "Win32Timer.h"

#include <utility>

#include "EventLoopCall.h"
#include "Win32Application.h"

namespace ui::win32 {

Win32Timer::Win32Timer(Win32Application& AApplication, std::function<void()> AOnTick)
    : FApplication(AApplication), FId(AApplication.NewTimerId()), FOnTick(std::move(AOnTick)) {}

Win32Timer::~Win32Timer() {
  // Runs even if the timer was never started.
  Stop();
}

void Win32Timer::Start(std::uint32_t AIntervalMs) {
  FApplication.StartTimer(*this, AIntervalMs);
}

void Win32Timer::Stop() {
  FApplication.StopTimer(*this);
}

void Win32Timer::Tick() const {
  CallTimerTick(FOnTick);
}

}  // namespace ui::win32

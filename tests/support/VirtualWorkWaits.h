#pragma once

// A worker's clock on which no real time passes, for the suites that run the counting worker: a
// wait jumps to its deadline at once and is noted. Optionally the work after each pause takes
// virtual time, and a hook runs at each pause: it may hold the run there, or throw as a broken
// step of a run would; and one wait for a start may fail.

#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

#include "uWorkThread.h"

namespace testsupport {

class VirtualWorkWaits final : public TWorkWaits {
 public:
  using Duration = std::chrono::steady_clock::duration;
  struct Pause {
    Duration from;  // the time of the wait's call
    Duration to;    // its deadline
  };

  // Pauses are numbered from 1 over the clock's life. Set these before the first run.
  // The virtual time the step after pause k takes, until the next reading.
  void SetWork(std::function<Duration(std::size_t)> AWork) { FWork = std::move(AWork); }
  // Called on the worker's thread as pause k begins.
  void SetOnPause(std::function<void(std::size_t)> AHook) { FOnPause = std::move(AHook); }
  // Time passing while the worker is idle; only between runs.
  void Advance(Duration AGap) { FNow += AGap; }
  // The worker's waits for a start are numbered from 1; that one fails, as a system's wait may.
  void SetFailingWait(std::size_t AWait) { FFailingWait = AWait; }

  TimePoint Now() override { return TimePoint(FNow); }
  void SleepUntil(TimePoint ADeadline) override {
    const Duration to = ADeadline.time_since_epoch();
    FPauses.push_back({FNow, to});
    if (FOnPause) FOnPause(FPauses.size());
    if (to > FNow) FNow = to;
    if (FWork) FNow += FWork(FPauses.size());
  }

  TWaitResult WaitForStart(TEvent& AEvent) override {
    if (++FWaits == FFailingWait) return TWaitResult::wrError;
    return TWorkWaits::WaitForStart(AEvent);
  }

  // Only once the worker is idle (after its status was reported).
  const std::vector<Pause>& Pauses() const { return FPauses; }

 private:
  std::function<Duration(std::size_t)> FWork;
  std::function<void(std::size_t)> FOnPause;
  Duration FNow{std::chrono::hours(1)};  // any origin: only differences count
  std::vector<Pause> FPauses;
  std::size_t FWaits = 0;
  std::size_t FFailingWait = 0;  // 0: none fails
};

}  // namespace testsupport

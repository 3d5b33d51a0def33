#pragma once

// The counting worker: a long-lived thread that, each time it is started, sums 1..Num with a
// 1 ms pause per addition and reports two messages before the count and its status after it,
// through callbacks called on the worker's own thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "Check.h"
#include "String.h"
#include "TEvent.h"
#include "TMethod.h"
#include "TThread.h"

enum TWorkStatus : std::int32_t { wsStart = 0, wsOver = 1 };

// The waits of a worker: its runs' pauses, paced by a clock and a wait for a point on it, and its
// wait for the next start. Called only on the worker's thread. The worker's own is real time and
// the event's own wait; a test gives a virtual one, so that a long count takes no time and a
// chosen step, or a chosen wait for a start, can fail.
class TWorkWaits {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~TWorkWaits() = default;
  virtual TimePoint Now() = 0;
  // Returns once ADeadline has passed (at once if it has).
  virtual void SleepUntil(TimePoint ADeadline) = 0;
  // Waits on AEvent with no time-out, as the system does.
  virtual TWaitResult WaitForStart(TEvent& AEvent) { return AEvent.WaitFor(TEvent::Infinite); }
};

// The steady clock and the system's wait.
std::unique_ptr<TWorkWaits> NewRealTimeWorkWaits();

class TWorkThread;
using TOnDispMsg = TMethod<void(const String& AMsg)>;
using TOnWorkStatus = TMethod<void(TWorkThread* Sender, TWorkStatus AStatus)>;

class TWorkThread final : public TThread {
 public:
  // Starts a worker that waits for its first StartWork, paced by AWaits (nullptr: real time).
  // Throws ESyncObjectException if its event cannot be created, EThread if the thread cannot; no
  // worker exists then.
  static std::unique_ptr<TWorkThread> Create(std::unique_ptr<TWorkWaits> AWaits = nullptr);
  // Stops, wakes and joins the thread (on the main thread while serving the call queue), then
  // frees the event. A run in progress stops at its next step and reports nothing.
  ~TWorkThread() override;
  TWorkThread(const TWorkThread&) = delete;
  TWorkThread& operator=(const TWorkThread&) = delete;

  // Starts one run; callable from any thread. Starts that arrive during a run give one more run.
  // Called while the worker waits, it sets StepsDone to 0 before the run begins.
  // A run's steps are 1 ms apart, counted from the run's start: a step's pause is what is left of
  // its millisecond after the step's own work, and a step that is late starts the count afresh
  // from its own end rather than catching up with short pauses. What the run throws (its clock,
  // a callback) ends the thread (see TThread's FatalException and OnTerminate); so does a wait for
  // the next start that fails, which would fail again at once (ESyncObjectException).
  void StartWork();

  // The owner writes these only while the worker waits, before StartWork: not from a StartWork
  // until the run has taken its status callback (checked). Writers only store.
  TOnDispMsg OnDispMsg() const { return FOnDispMsg; }
  void SetOnDispMsg(TOnDispMsg AValue) {
    TC_CHECK(!SettingsInUse());
    FOnDispMsg = AValue;
  }
  TOnWorkStatus OnWorkStatus() const { return FOnWorkStatus; }
  void SetOnWorkStatus(TOnWorkStatus AValue) {
    TC_CHECK(!SettingsInUse());
    FOnWorkStatus = AValue;
  }
  std::int32_t Num() const { return FNum.load(std::memory_order_relaxed); }
  void SetNum(std::int32_t AValue) {
    TC_CHECK(!SettingsInUse());
    FNum.store(AValue, std::memory_order_relaxed);
  }
  // The partial sum during a run, the final one after it.
  std::int32_t Sum() const { return FSum.load(std::memory_order_relaxed); }
  std::int32_t TagID() const { return FTagID.load(std::memory_order_relaxed); }
  void SetTagID(std::int32_t AValue) {
    TC_CHECK(!SettingsInUse());
    FTagID.store(AValue, std::memory_order_relaxed);
  }
  // Additions done in the current (or last) run: 0 to max(Num, 0). Any thread, at any time, for
  // showing progress: one relaxed store per step, so it may lag the count by a step or so.
  std::int32_t StepsDone() const { return FStepsDone.load(std::memory_order_relaxed); }
  // In a run: from the wake-up for a start until its status report has returned. On the worker's
  // own thread (its callbacks, OnTerminate) it says whether a failure cut a run short.
  bool InRun() const { return FInRun.load(std::memory_order_relaxed); }

 protected:
  void Execute() override;
  void DoDispMsg(const String& AMsg);
  void DoWorkStatus(TWorkStatus AStatus);

 private:
  explicit TWorkThread(std::unique_ptr<TWorkWaits> AWaits);
  bool SettingsInUse() const { return FSettingsInUse.load(std::memory_order_acquire); }

  std::unique_ptr<TWorkWaits> FWaits;
  std::unique_ptr<TEvent> FEvent;  // manual reset; a start stays pending until the next wake-up
  TOnDispMsg FOnDispMsg;
  TOnWorkStatus FOnWorkStatus;
  // Atomic only so that reads from other threads (Sum during a run) are defined; the event's
  // signal orders the owner's writes before the worker's reads.
  std::atomic<std::int32_t> FNum{0};
  std::atomic<std::int32_t> FSum{0};
  std::atomic<std::int32_t> FTagID{0};
  std::atomic<std::int32_t> FStepsDone{0};
  std::atomic<bool> FInRun{false};
  // From StartWork until the run has taken its status callback, or has stopped: the run may read
  // the settings above, so the owner must not write them. Only for the checks.
  std::atomic<bool> FSettingsInUse{false};
};

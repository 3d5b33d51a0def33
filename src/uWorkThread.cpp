#include "uWorkThread.h"

#include "Conversions.h"
#include "TGUID.h"

namespace {

class TRealTimeWorkWaits final : public TWorkWaits {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepUntil(TimePoint ADeadline) override { TThread::SleepUntil(ADeadline); }
};

// The pauses of one run: each step ends 1 ms after the previous one, the first 1 ms after the
// run's start. The deadline, not the wake-up, is the next step's reference, so a wake-up's lag
// comes out of the next pause instead of adding up over the run.
class TStepCadence {
 public:
  explicit TStepCadence(TWorkWaits& AClock) : FClock(AClock), FPreviousEnd(AClock.Now()) {}

  void PauseAfterStep() {
    const TWorkWaits::TimePoint now = FClock.Now();
    TWorkWaits::TimePoint deadline = FPreviousEnd + kStep;
    if (deadline <= now) deadline = now + kStep;  // late: start afresh, never a burst
    FClock.SleepUntil(deadline);
    FPreviousEnd = deadline;
  }

 private:
  static constexpr std::chrono::milliseconds kStep{1};
  TWorkWaits& FClock;
  TWorkWaits::TimePoint FPreviousEnd;
};

}  // namespace

std::unique_ptr<TWorkWaits> NewRealTimeWorkWaits() {
  return std::make_unique<TRealTimeWorkWaits>();
}

std::unique_ptr<TWorkThread> TWorkThread::Create(std::unique_ptr<TWorkWaits> AWaits) {
  return Launch(std::unique_ptr<TWorkThread>(new TWorkThread(std::move(AWaits))));
}

TWorkThread::TWorkThread(std::unique_ptr<TWorkWaits> AWaits)
    : FWaits(AWaits ? std::move(AWaits) : NewRealTimeWorkWaits()) {
  TGUID guid;
  CreateGUID(guid);  // a failed source leaves the zero GUID: still a valid, if shared, name
  FEvent = std::make_unique<TEvent>(nullptr, TEventReset::Manual, TEventState::NonSignaled,
                                    GUIDToString(guid));
  SetFreeOnTerminate(false);
}

TWorkThread::~TWorkThread() {
  Terminate();
  FEvent->SetEvent();
  WaitFor();
  FEvent.reset();
}

void TWorkThread::StartWork() {
  // Before the wake-up, so a reader between the start and the run sees no steps of the last run.
  FStepsDone.store(0, std::memory_order_relaxed);
  FSettingsInUse.store(true, std::memory_order_release);
  FEvent->SetEvent();
}

void TWorkThread::Execute() {
  for (;;) {
    // A wait that fails would fail again at once: the worker ends, as a failure its owner is told
    // of, instead of running counts back to back or ending as if it had been stopped.
    if (FWaits->WaitForStart(*FEvent) != TWaitResult::wrSignaled) {
      throw ESyncObjectException("the wait for the next start failed");
    }
    FEvent->ResetEvent();
    if (Terminated()) return;

    FInRun.store(true, std::memory_order_relaxed);
    DoDispMsg(u"线程启动...");
    DoDispMsg(u"Num:" + IntToStr(Num()));

    FSum.store(0, std::memory_order_relaxed);
    FStepsDone.store(0, std::memory_order_relaxed);
    const std::int32_t n = Num();
    TStepCadence cadence(*FWaits);
    for (std::int64_t i = 1; i <= n; ++i) {  // 64-bit counter: n may be INT32_MAX
      // A stop request cuts the run short; its partial sum must never reach a total.
      if (Terminated()) return;
      FSum.store(AddWrap(Sum(), static_cast<std::int32_t>(i)), std::memory_order_relaxed);
      FStepsDone.store(static_cast<std::int32_t>(i), std::memory_order_relaxed);
      cadence.PauseAfterStep();
    }
    DoWorkStatus(wsOver);
    FInRun.store(false, std::memory_order_relaxed);
  }
}

void TWorkThread::DoDispMsg(const String& AMsg) {
  if (FOnDispMsg) FOnDispMsg(IntToStr(TagID()) + u":" + AMsg);
}

void TWorkThread::DoWorkStatus(TWorkStatus AStatus) {
  // The run reads no setting after this copy: from here the owner may write them, and it does,
  // inside the call (the last report of a run gives the button back).
  const TOnWorkStatus onWorkStatus = FOnWorkStatus;
  FSettingsInUse.store(false, std::memory_order_release);
  if (onWorkStatus) onWorkStatus(this, AStatus);
}

#pragma once

// The main window: the number box, the Count button and the log; owns the two workers and
// gathers their sums.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "TButton.h"
#include "TEdit.h"
#include "TMonitorGuarded.h"
#include "uFrmBase.h"
#include "uRunProgress.h"
#include "uWorkThread.h"

class TFrmMain : public TFrmBase {
 public:
  // The workers a run counts on: FWorkThread (TagID 1) and FWorkThread2 (TagID 2). The end-to-end
  // harness reads the number from this line (tests/e2e/x11_harness.py).
  static constexpr std::size_t kWorkerCount = 2;

  static const TFormClass& ClassInfo();
  const TFormClass& FormClass() const override { return ClassInfo(); }

  // The form's controls, bound by name from its layout when the form is built.
  TButton* btnCount = nullptr;
  TEdit* edtNum = nullptr;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void btnCountClick(TObject* Sender);

  // Test-only: makes the clock of each worker a form creates from now on (nullptr from it, or an
  // empty factory, the default: real time). The form suites give their workers a virtual clock so
  // that long counts take no time and a chosen step can fail. Main thread, while no form exists.
  using TWorkWaitsFactory = std::function<std::unique_ptr<TWorkWaits>()>;
  static void SetWorkWaitsFactory(TWorkWaitsFactory AFactory);

 private:
  TFrmMain() = default;
  friend class TForm;

  // A worker with this form's callbacks.
  std::unique_ptr<TWorkThread> CreateWorker(std::int32_t ATagID);
  // Worker thread; serialised by this form's monitor.
  void OnWorkStatus(TWorkThread* Sender, TWorkStatus AStatus);
  // Worker thread, as the worker ends. A worker whose run failed counts as finished for the run
  // and is replaced by a new one with its settings (main thread, ReplaceWorker); one that failed
  // between runs is replaced and counts for none.
  void OnWorkerTerminate(TThread* Sender);
  // The workers' slots in TagID order (slot i holds the worker with TagID i + 1): everything
  // that walks, counts or totals the workers goes through this, so their number is written once.
  std::array<std::unique_ptr<TWorkThread>*, kWorkerCount> WorkerSlots() {
    return {&FWorkThread, &FWorkThread2};
  }
  // The slot of the worker with that tag (1 to kWorkerCount). Main thread.
  std::unique_ptr<TWorkThread>& WorkerSlot(std::int32_t ATagID);
  // Main thread: replaces the worker in ASlot if its run failed; a live one stays. False, with the
  // failure logged, when the new worker cannot be made; the dead one then stays in its slot.
  bool ReplaceWorker(std::unique_ptr<TWorkThread>& ASlot);
  // Main thread, at a press: replaces any worker whose run failed and that is still in its slot.
  // False if one cannot be replaced: no run can start.
  bool ReviveWorkers();

  // All workers' steps done in the current (or last) run. Any thread.
  std::int64_t StepsDone();

  // What the workers of a run gather: written by them under this form's monitor, reset by the
  // click while no run is going (the button stays disabled from the click until the run's last
  // use of them).
  struct TRunTotals {
    std::int32_t FWorkCount = 0;
    std::int32_t FSum = 0;
    bool FRunFailed = false;  // a worker of the run failed: its total would be wrong
  };
  // Worker threads only: the main thread never waits for this monitor, so the holder's
  // synchronous call can always run (checked).
  TMonitorGuarded<TRunTotals>::Locked LockTotals();

  TMonitorGuarded<TRunTotals> FTotals{this};
  bool FDestroying = false;  // main thread: FormDestroy has begun, no worker is replaced
  std::unique_ptr<TWorkThread> FWorkThread;
  std::unique_ptr<TWorkThread> FWorkThread2;
  // Main thread: the run where the desktop shows it.
  TRunProgress FProgress{*this, [this] { return StepsDone(); }};
};

extern TFrmMain* FrmMain;

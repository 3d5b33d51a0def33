#pragma once

// The main window's run as the desktop shows long work (TTaskbarProgress): from the click to the
// end of the run, read from the workers at most ten times a second. The timer exists only while a
// run with steps is shown, so an idle program has nothing that wakes it; the desktop's progress is
// made at the first such run. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>

#include "TObject.h"
#include "TTaskbarProgress.h"
#include "TTimer.h"

class TForm;

class TRunProgress : public TObject {
 public:
  // AForm: the window whose progress is shown. ADone: the steps done so far in the run shown.
  TRunProgress(TForm& AForm, std::function<std::int64_t()> ADone);
  ~TRunProgress() override;
  TRunProgress(const TRunProgress&) = delete;
  TRunProgress& operator=(const TRunProgress&) = delete;

  // A run of ASteps steps begins; a run without steps shows nothing.
  void Start(std::int64_t ASteps);
  // The run is over (ACompleted: its total is written, shown full first), failed or cut short.
  // Nothing if no run is shown.
  void End(bool ACompleted);
  // The window is going: ends any run shown and lets the desktop's progress go; later calls
  // show nothing.
  void Close();

 private:
  void Tick(TObject* Sender);

  TForm& FForm;
  std::function<std::int64_t()> FDone;
  std::unique_ptr<TTaskbarProgress> FTaskbar;
  std::unique_ptr<TTimer> FTimer;
  std::int64_t FSteps = 0;  // of the run shown, at least 1
  bool FClosed = false;
};

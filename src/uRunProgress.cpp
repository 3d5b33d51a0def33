#include "uRunProgress.h"

#include <utility>

namespace {

// The desktop's progress is read from the workers at most ten times a second.
constexpr std::uint32_t kIntervalMs = 100;

}  // namespace

TRunProgress::TRunProgress(TForm& AForm, std::function<std::int64_t()> ADone)
    : FForm(AForm), FDone(std::move(ADone)) {}

TRunProgress::~TRunProgress() = default;

void TRunProgress::Start(std::int64_t ASteps) {
  if (ASteps <= 0 || FClosed) return;  // a run without steps has no progress to show
  FSteps = ASteps;
  if (!FTaskbar) FTaskbar = std::make_unique<TTaskbarProgress>(FForm);
  FTaskbar->SetProgress(0.0);
  FTimer = std::make_unique<TTimer>();
  FTimer->SetInterval(kIntervalMs);
  FTimer->SetOnTimer(TNotifyEvent::Of<&TRunProgress::Tick>(this));
  FTimer->SetEnabled(true);
}

void TRunProgress::Tick(TObject* /*Sender*/) {
  FTaskbar->SetProgress(static_cast<double>(FDone()) / static_cast<double>(FSteps));
}

void TRunProgress::End(bool ACompleted) {
  if (!FTimer) return;  // no run is shown
  FTimer.reset();
  if (ACompleted) FTaskbar->SetProgress(1.0);
  FTaskbar->Clear();
}

void TRunProgress::Close() {
  End(false);  // a run cut short by the close
  FTaskbar.reset();
  FClosed = true;
}

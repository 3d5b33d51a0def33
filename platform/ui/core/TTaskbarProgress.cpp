#include "TTaskbarProgress.h"

#include "TApplication.h"
#include "TForm.h"

TTaskbarProgress::TTaskbarProgress(TForm& AForm)
    : FNative(Application->Native().CreateTaskProgress(AForm.Native())) {}

TTaskbarProgress::~TTaskbarProgress() = default;

void TTaskbarProgress::SetProgress(double AFraction) {
  // Written so that a NaN, which fails every comparison, comes out as 0.
  const double fraction = AFraction > 1.0 ? 1.0 : (AFraction >= 0.0 ? AFraction : 0.0);
  FNative->Set(fraction);
}

void TTaskbarProgress::Clear() {
  FNative->Clear();
}

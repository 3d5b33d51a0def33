#include "TTimer.h"

#include "TApplication.h"

TTimer::TTimer() : FNative(Application->Native().CreateTimer([this] { Tick(); })) {}

TTimer::~TTimer() = default;  // the native timer stops as it goes

void TTimer::SetInterval(std::uint32_t AValue) {
  FInterval = AValue;
  Update();
}

void TTimer::SetEnabled(bool AValue) {
  FEnabled = AValue;
  Update();
}

void TTimer::Tick() {
  // A copy: the handler may destroy this timer.
  const TNotifyEvent handler = FOnTimer;
  if (handler) handler(this);
}

void TTimer::Update() {
  if (FEnabled && FInterval > 0) {
    FNative->Start(FInterval);
  } else {
    FNative->Stop();
  }
}

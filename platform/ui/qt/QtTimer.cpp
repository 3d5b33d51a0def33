#include "QtTimer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "QtEventGuard.h"

namespace ui::qt {

QtTimer::QtTimer(std::function<void()> AOnTick) : FOnTick(std::move(AOnTick)) {
  // A coarse timer may fire up to 5 % early; callers take the interval as the least gap.
  FTimer.setTimerType(Qt::PreciseTimer);
  // Qt itself lets a timer go from inside its own timeout; CallTimerTick runs a copy of FOnTick.
  QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] { CallTimerTick(FOnTick); });
}

QtTimer::~QtTimer() = default;

void QtTimer::Start(std::uint32_t AIntervalMs) {
  const std::uint32_t most = std::numeric_limits<int>::max();
  FTimer.start(static_cast<int>(std::clamp<std::uint32_t>(AIntervalMs, 1, most)));
}

void QtTimer::Stop() {
  FTimer.stop();
}

}  // namespace ui::qt

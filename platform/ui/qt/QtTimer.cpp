#include "QtTimer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "QtEventGuard.h"

namespace ui::qt {

QtTimer::QtTimer(std::function<void()> AOnTick) : FOnTick(std::move(AOnTick)) {
  // A coarse timer may fire up to 5 % early; callers take the interval as the least gap.
  FTimer.setTimerType(Qt::PreciseTimer);
  // A copy of the callback: it may destroy this timer, and with it FOnTick (Qt itself lets a
  // timer go from inside its own timeout).
  QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
    const std::function<void()> onTick = FOnTick;
    CallFromEventLoop("a timer's tick", onTick);
  });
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

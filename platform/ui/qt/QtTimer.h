#pragma once

#include <QTimer>
#include <functional>

#include "NativeUi.h"

namespace ui::qt {

// A QTimer of the GUI thread's event loop; a stopped QTimer is unregistered from the loop.
class QtTimer final : public ui::NativeTimer {
 public:
  explicit QtTimer(std::function<void()> AOnTick);
  ~QtTimer() override;
  QtTimer(const QtTimer&) = delete;
  QtTimer& operator=(const QtTimer&) = delete;

  void Start(std::uint32_t AIntervalMs) override;
  void Stop() override;

 private:
  QTimer FTimer;
  std::function<void()> FOnTick;
};

}  // namespace ui::qt

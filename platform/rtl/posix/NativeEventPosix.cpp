// Events on POSIX: a flag under a mutex with a condition variable. The name is kept by TEvent;
// nothing here opens events by name, so there is nothing to register.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "OsServices.h"

namespace os {
namespace {

class PosixEvent final : public NativeEvent {
 public:
  PosixEvent(bool AManualReset, bool AInitialState)
      : FManualReset(AManualReset), FSignaled(AInitialState) {}

  void Set() override {
    // Notified under the lock: a released waiter may destroy the event as soon as it returns,
    // which it cannot do before Set has let go of the lock.
    std::lock_guard guard(FLock);
    FSignaled = true;
    if (FManualReset) {
      FChanged.notify_all();
    } else {
      FChanged.notify_one();
    }
  }

  void Reset() override {
    std::lock_guard guard(FLock);
    FSignaled = false;
  }

  WaitStatus Wait(std::uint32_t ATimeoutMs) override {
    std::unique_lock guard(FLock);
    const auto signaled = [this] { return FSignaled; };
    if (ATimeoutMs == UINT32_MAX) {
      FChanged.wait(guard, signaled);
    } else if (!FChanged.wait_for(guard, std::chrono::milliseconds(ATimeoutMs), signaled)) {
      return WaitStatus::Timeout;
    }
    if (!FManualReset) FSignaled = false;  // an auto-reset event releases one waiter
    return WaitStatus::Signaled;
  }

 private:
  const bool FManualReset;
  std::mutex FLock;  // guards FSignaled
  std::condition_variable FChanged;
  bool FSignaled;
};

}  // namespace

std::unique_ptr<NativeEvent> CreateNativeEvent(bool AManualReset, bool AInitialState,
                                               const String& /*AName*/) {
  return std::make_unique<PosixEvent>(AManualReset, AInitialState);
}

}  // namespace os

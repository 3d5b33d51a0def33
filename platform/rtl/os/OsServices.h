#pragma once

// The few operating-system services the portable runtime needs. Exactly one backend
// (posix/ or win32/) implements them; the build picks it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "String.h"

namespace os {

// Fills ABuffer from the system's cryptographic random source; false if the source failed.
bool RandomBytes(void* ABuffer, std::size_t ASize);

// Blocks the calling thread until ADeadline has passed on the steady clock, as close to it as the
// system's timers allow. Returns at once when the deadline is already past.
void SleepUntil(std::chrono::steady_clock::time_point ADeadline);

// A kernel-style event. Thread-safe; Wait may be called by several threads at once.
class NativeEvent {
 public:
  enum class WaitStatus { Signaled, Timeout, Failed };
  virtual ~NativeEvent() = default;
  virtual void Set() = 0;
  virtual void Reset() = 0;
  // UINT32_MAX waits forever.
  virtual WaitStatus Wait(std::uint32_t ATimeoutMs) = 0;
};

// Creates an event or returns nullptr when the system refuses one. AName is the event's identity
// only: no backend publishes it where another process could open the event.
std::unique_ptr<NativeEvent> CreateNativeEvent(bool AManualReset, bool AInitialState,
                                               const String& AName);

}  // namespace os

/*
 * Forwards each operation to the backend's native event and translates its wait status into
 * TWaitResult.
 */
#include "TEvent.h"

#include "Conversions.h"
#include "OsServices.h"

TEvent::TEvent(const void* /*AEventAttributes*/, TEventReset AReset, TEventState AInitialState,
               const String& AName, bool /*AUseCOMWait*/)
    : FName(AName),
      FHandle(os::CreateNativeEvent(AReset == TEventReset::Manual,
                                    AInitialState == TEventState::Signaled, AName)) {
  // Past this check FHandle is never null, so the other methods use it untested.
  if (!FHandle) throw ESyncObjectException("cannot create event " + ToUtf8(AName));
}

// Defined here because deleting FHandle needs the complete NativeEvent, which the header only
// declares.
TEvent::~TEvent() = default;

void TEvent::SetEvent() {
  FHandle->Set();
}

void TEvent::ResetEvent() {
  FHandle->Reset();
}

TWaitResult TEvent::WaitFor(std::uint32_t ATimeoutMs) {
  switch (FHandle->Wait(ATimeoutMs)) {
    case os::NativeEvent::WaitStatus::Signaled:
      return TWaitResult::wrSignaled;
    case os::NativeEvent::WaitStatus::Timeout:
      return TWaitResult::wrTimeout;
    case os::NativeEvent::WaitStatus::Failed:
      break;
  }
  return TWaitResult::wrError;
}

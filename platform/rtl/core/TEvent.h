#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "String.h"

namespace os {
class NativeEvent;  // the backend's event (OsServices.h, private to the runtime)
}

enum class TWaitResult { wrSignaled, wrTimeout, wrError };

// How a set event clears (see TEvent).
enum class TEventReset { Manual, Auto };
// Whether a new event starts set.
enum class TEventState { Signaled, NonSignaled };

// Raised when the system cannot create a synchronisation object.
class ESyncObjectException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A wake-up event shared between threads.
//  - Manual reset: once set, it stays signalled, releasing every waiter, until ResetEvent.
//  - Auto reset: a set releases one waiter (or the next one to wait) and clears itself.
//  - The name is the event's identity; nothing here opens an event by name.
// SetEvent, ResetEvent and WaitFor may be called from any thread; the destructor must not race a
// wait on the same object (its owner joins the waiters first).
class TEvent {
 public:
  static constexpr std::uint32_t Infinite = 0xFFFFFFFFu;

  // AEventAttributes (security attributes) and AUseCOMWait (a wait that keeps pumping COM calls)
  // are accepted so that callers written for Windows events compile unchanged, and ignored: the
  // event is never shared with another process, so it needs no access control, and no thread here
  // is a COM apartment that must pump while it waits. Throws ESyncObjectException on failure.
  TEvent(const void* AEventAttributes, TEventReset AReset, TEventState AInitialState,
         const String& AName, bool AUseCOMWait = false);
  ~TEvent();
  TEvent(const TEvent&) = delete;
  TEvent& operator=(const TEvent&) = delete;

  void SetEvent();
  void ResetEvent();
  // wrSignaled when signalled within ATimeoutMs (Infinite: no limit), wrTimeout otherwise,
  // wrError if the system failed the wait.
  TWaitResult WaitFor(std::uint32_t ATimeoutMs = Infinite);

  const String& Name() const { return FName; }

 private:
  String FName;
  std::unique_ptr<os::NativeEvent> FHandle;
};

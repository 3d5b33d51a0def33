#pragma once

// A re-entrant lock tied to any object, looked up by the object's address.
//  - Enter blocks until no other thread holds the object's monitor; the holder may enter again,
//    and must exit as often as it entered.
//  - Exit by a thread that does not hold the monitor throws ESyncLockException and changes
//    nothing.
//  - Nothing needs to be created or freed per object: an object's entry exists only while some
//    thread holds or waits for its monitor.
// Lock is the RAII form: it enters in its constructor and exits in its destructor, so the exit
// also happens when the guarded code throws.

#include <chrono>
#include <stdexcept>

class ESyncLockException : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class TMonitor {
 public:
  static void Enter(const void* AObject);
  static void Exit(const void* AObject);
  // For tests that show what a monitor keeps out: returns true once at least ACount threads are
  // blocked entering AObject's monitor, false if that has not happened within ATimeout.
  static bool WaitForWaiters(const void* AObject, int ACount, std::chrono::milliseconds ATimeout);

  class Lock {
   public:
    explicit Lock(const void* AObject) : FObject(AObject) { Enter(FObject); }
    // Exit throws only for a thread that does not hold the monitor, and this one entered it.
    ~Lock() { Exit(FObject); }  // NOLINT(bugprone-exception-escape)
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    const void* FObject;
  };

  TMonitor() = delete;
};

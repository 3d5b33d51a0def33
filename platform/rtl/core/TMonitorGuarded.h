#pragma once

// Data that an object's monitor guards, reached only through that monitor: Lock() enters the
// monitor of the object given at construction and hands the data out for as long as the returned
// lock lives, so code that has not entered the monitor has no way to the data. Other code that
// enters the same object's monitor (TMonitor::Lock) is kept out too.

#include "TMonitor.h"

template <class T>
class TMonitorGuarded {
 public:
  explicit TMonitorGuarded(const void* AObject) : FObject(AObject) {}
  ~TMonitorGuarded() = default;
  TMonitorGuarded(const TMonitorGuarded&) = delete;
  TMonitorGuarded& operator=(const TMonitorGuarded&) = delete;
  TMonitorGuarded(TMonitorGuarded&&) = delete;
  TMonitorGuarded& operator=(TMonitorGuarded&&) = delete;

  // The data with the monitor held; exits the monitor when destroyed, also on a throw.
  class Locked {
   public:
    ~Locked() = default;
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    Locked(Locked&&) = delete;
    Locked& operator=(Locked&&) = delete;
    T& operator*() const { return *FValue; }
    T* operator->() const { return FValue; }

   private:
    friend TMonitorGuarded;
    Locked(const void* AObject, T* AValue) : FLock(AObject), FValue(AValue) {}
    TMonitor::Lock FLock;
    T* FValue;
  };

  [[nodiscard]] Locked Lock() { return Locked(FObject, &FValue); }

  // The data without the monitor, for the one writer the owner's protocol lets in while no other
  // thread can reach the data: the name makes every such use visible.
  T& WhileNoOtherThreadUsesIt() { return FValue; }

  const void* Object() const { return FObject; }

 private:
  const void* FObject;
  T FValue{};
};

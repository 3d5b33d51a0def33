#pragma once

// The counting worker: a long-lived thread that, each time it is started, sums 1..Num with a
// 1 ms pause per addition and reports two messages before the count and its status after it,
// through callbacks called on the worker's own thread.

#include <atomic>
#include <cstdint>
#include <memory>

#include "String.h"
#include "TEvent.h"
#include "TMethod.h"
#include "TThread.h"

enum TWorkStatus : std::int32_t { wsStart = 0, wsOver = 1 };

class TWorkThread;
using TOnDispMsg = TMethod<void(const String& AMsg)>;
using TOnWorkStatus = TMethod<void(TWorkThread* Sender, TWorkStatus AStatus)>;

class TWorkThread final : public TThread {
 public:
  // Starts a worker that waits for its first StartWork. Throws ESyncObjectException if its event
  // cannot be created, EThread if the thread cannot; no worker exists then.
  static std::unique_ptr<TWorkThread> Create();
  // Stops, wakes and joins the thread (on the main thread while serving the call queue), then
  // frees the event. A run in progress stops at its next step and reports nothing.
  ~TWorkThread() override;

  // Starts one run; callable from any thread. Starts that arrive during a run give one more run.
  void StartWork();

  // The owner writes these only while the worker waits, before StartWork. Writers only store.
  TOnDispMsg OnDispMsg() const { return FOnDispMsg; }
  void SetOnDispMsg(TOnDispMsg AValue) { FOnDispMsg = AValue; }
  TOnWorkStatus OnWorkStatus() const { return FOnWorkStatus; }
  void SetOnWorkStatus(TOnWorkStatus AValue) { FOnWorkStatus = AValue; }
  std::int32_t Num() const { return FNum.load(std::memory_order_relaxed); }
  void SetNum(std::int32_t AValue) { FNum.store(AValue, std::memory_order_relaxed); }
  // The partial sum during a run, the final one after it.
  std::int32_t Sum() const { return FSum.load(std::memory_order_relaxed); }
  std::int32_t TagID() const { return FTagID.load(std::memory_order_relaxed); }
  void SetTagID(std::int32_t AValue) { FTagID.store(AValue, std::memory_order_relaxed); }

 protected:
  void Execute() override;
  void DoDispMsg(const String& AMsg);
  void DoWorkStatus(TWorkStatus AStatus);

 private:
  TWorkThread();

  std::unique_ptr<TEvent> FEvent;  // manual reset; a start stays pending until the next wake-up
  TOnDispMsg FOnDispMsg;
  TOnWorkStatus FOnWorkStatus;
  // Atomic only so that reads from other threads (Sum during a run) are defined; the event's
  // signal orders the owner's writes before the worker's reads.
  std::atomic<std::int32_t> FNum{0};
  std::atomic<std::int32_t> FSum{0};
  std::atomic<std::int32_t> FTagID{0};
};

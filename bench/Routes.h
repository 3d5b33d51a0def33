#pragma once

// The ways a call gets from a worker thread to the main thread that bench_queue and bench_latency
// compare. A Channel is made, drained and destroyed on the main thread, once per measured run;
// a QCoreApplication must exist.
//  - Loop: our queue served by a message loop of its own: its waker sets a flag and signals a
//    condition variable; the loop blocks on it and then calls ServePending.
//  - ServeUntil: our queue served by a main thread blocked in TCallQueue::ServeUntil (what
//    TThread::WaitFor does there); each post that finds the list empty wakes it.
//  - QtHosted: our queue inside Qt's event loop, pumped by the Qt UI backend's own
//    ui::qt::QtCallQueuePump.
//  - Qt: Qt's own queued invocation, one QMetaObject::invokeMethod per call.

#include <sched.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "QtCallQueuePump.h"
#include "TCallQueue.h"

namespace bench {

// The CPUs this process may run on: a run pinned with taskset has fewer than the machine, which
// hardware_concurrency reports, and its figures hold for those.
inline int CpusAllowed() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) {
    return static_cast<int>(std::thread::hardware_concurrency());
  }
  return CPU_COUNT(&set);
}

enum class Route { Loop, ServeUntil, QtHosted, Qt };

inline const char* RouteName(Route ARoute) {
  switch (ARoute) {
    case Route::Loop:
      return "ours_loop";
    case Route::ServeUntil:
      return "ours_serveuntil";
    case Route::QtHosted:
      return "ours_in_qt_loop";
    case Route::Qt:
      return "qt";
  }
  return "?";
}

// The loop's waker: the queue decides when a wake-up is due, this only delivers it.
class LoopWaker final : public ICallQueueWaker {
 public:
  bool Wake() noexcept override {
    {
      std::lock_guard guard(FLock);
      FWoken = true;
    }
    FWake.notify_one();
    return true;
  }
  // Main thread: blocks until woken.
  void Wait() {
    std::unique_lock guard(FLock);
    FWake.wait(guard, [this] { return FWoken; });
    FWoken = false;
  }

 private:
  std::mutex FLock;
  std::condition_variable FWake;
  bool FWoken = false;  // guarded by FLock
};

class Channel {
 public:
  explicit Channel(Route ARoute) : FRoute(ARoute) {
    if (FRoute == Route::Qt) return;
    TCallQueue::Initialize();
    if (FRoute == Route::Loop) TCallQueue::InstallWaker(FLoopWaker);
    if (FRoute == Route::QtHosted) FPump = std::make_unique<ui::qt::QtCallQueuePump>();
  }
  ~Channel() {
    if (FRoute == Route::Qt) return;
    FPump.reset();
    TCallQueue::Shutdown();  // also removes the loop's waker, waiting out a call in flight
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  // Any thread.
  template <class Proc>
  void Post(Proc&& AProc) {
    if (FRoute == Route::Qt) {
      QMetaObject::invokeMethod(&FReceiver, std::forward<Proc>(AProc), Qt::QueuedConnection);
    } else {
      TCallQueue::Post(std::forward<Proc>(AProc));
    }
  }

  // Main thread: blocks while idle and runs calls until one of them calls Finish.
  void Drain() {
    switch (FRoute) {
      case Route::Loop:
        while (!FFinished) {
          FLoopWaker.Wait();
          TCallQueue::ServePending();
        }
        break;
      case Route::ServeUntil:
        TCallQueue::ServeUntil([this] { return FFinished; });
        break;
      case Route::QtHosted:
      case Route::Qt:
        FLoop.exec();
        break;
    }
  }
  // Main thread, from the call that completes the run.
  void Finish() {
    FFinished = true;
    FLoop.quit();
  }

 private:
  const Route FRoute;
  QObject FReceiver;  // Qt's queued calls run on it
  QEventLoop FLoop;
  LoopWaker FLoopWaker;
  std::unique_ptr<ui::qt::QtCallQueuePump> FPump;
  bool FFinished = false;  // main thread only
};

}  // namespace bench

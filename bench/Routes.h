#pragma once

// The ways a call gets from a worker thread to the main thread that bench_queue and bench_latency
// compare. A Channel is made, drained and destroyed on the main thread, once per measured run;
// a QCoreApplication must exist.
//  - Loop: our queue served by a message loop of its own: the wake hook sets a flag and signals
//    a condition variable; the loop blocks on it and then serves everything with ServePending.
//  - ServeUntil: our queue served by a main thread blocked in TCallQueue::ServeUntil (what
//    TThread::WaitFor does there); each post that finds the list empty wakes it.
//  - QtHosted: our queue inside Qt's event loop, the way the Qt UI backend pumps it: the wake hook
//    posts one event (while none is pending) whose handler runs ServePending.
//  - Qt: Qt's own queued invocation, one QMetaObject::invokeMethod per call.

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "TCallQueue.h"

namespace bench {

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

// The main thread's receiver: Qt's queued calls run on it, and so do the serve events.
class Receiver : public QObject {
 public:
  static QEvent::Type ServeEvent() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  bool event(QEvent* AEvent) override {
    if (AEvent->type() != ServeEvent()) return QObject::event(AEvent);
    servePending.store(false);  // before serving: a post after the snapshot needs a new event
    TCallQueue::ServePending();
    return true;
  }
  std::atomic<bool> servePending{false};
};

class Channel {
 public:
  explicit Channel(Route ARoute) : FRoute(ARoute) {
    if (FRoute == Route::Qt) return;
    TCallQueue::Initialize();
    if (FRoute == Route::Loop) TCallQueue::SetWakeHook(&Channel::WakeLoop, this);
    if (FRoute == Route::QtHosted) TCallQueue::SetWakeHook(&Channel::WakeQt, this);
  }
  ~Channel() {
    if (FRoute != Route::Qt) TCallQueue::Shutdown();  // also waits out a hook call in flight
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
          {
            std::unique_lock guard(FLock);
            FWake.wait(guard, [this] { return FWoken; });
            FWoken = false;
          }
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
  static void WakeLoop(void* ASelf) {
    auto* self = static_cast<Channel*>(ASelf);
    {
      std::lock_guard guard(self->FLock);
      self->FWoken = true;
    }
    self->FWake.notify_one();
  }
  static void WakeQt(void* ASelf) {
    Receiver& receiver = static_cast<Channel*>(ASelf)->FReceiver;
    if (receiver.servePending.exchange(true)) return;
    QCoreApplication::postEvent(&receiver, new QEvent(Receiver::ServeEvent()));
  }

  const Route FRoute;
  Receiver FReceiver;  // destroyed after Shutdown, dropping a serve event not yet delivered
  QEventLoop FLoop;
  bool FFinished = false;  // main thread only
  std::mutex FLock;
  std::condition_variable FWake;
  bool FWoken = false;  // guarded by FLock
};

}  // namespace bench

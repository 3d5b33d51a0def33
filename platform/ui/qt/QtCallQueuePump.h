#pragma once

// Serves the main-thread call queue from Qt's event loop: the pump is the queue's waker; each
// wake-up the queue asks for posts one event to a receiver on the main thread, and that event
// runs what is pending. The queue decides when a wake-up is needed (one outstanding at a time),
// so the pump keeps no state of its own about it.
//
// Needs a QCoreApplication (a QApplication will do) on the main thread; no widgets.

#include <QObject>
#include <memory>

#include "TCallQueue.h"

namespace ui::qt {

class QtCallQueuePump final : public ICallQueueWaker {
 public:
  // Main thread, with the Qt application up and the queue open: installs the pump as the
  // queue's waker (woken at once if calls are pending already).
  QtCallQueuePump();
  ~QtCallQueuePump();
  QtCallQueuePump(const QtCallQueuePump&) = delete;
  QtCallQueuePump& operator=(const QtCallQueuePump&) = delete;

  // Removes the waker, then destroys the receiver, dropping a serve event not yet delivered.
  // Once this returns no wake-up call is in flight, so the pump may go at any time. Main thread;
  // idempotent; also after the queue's Shutdown.
  void Stop();

 private:
  bool Wake() noexcept override;

  // Set before the waker is installed and reset only after it is removed, so a wake-up call
  // always finds it.
  std::unique_ptr<QObject> FReceiver;
};

}  // namespace ui::qt

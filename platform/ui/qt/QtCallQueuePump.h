#pragma once

// Serves the main-thread call queue from Qt's event loop: the queue's wake-up hook posts one
// event to a receiver on the main thread, and that event runs what is pending.

#include <QObject>
#include <atomic>
#include <memory>
#include <mutex>

namespace ui::qt {

class QtCallQueuePump {
 public:
  // Main thread, with the QApplication up and the queue open: installs the hook.
  QtCallQueuePump();
  // Must outlive every hook call in flight: the queue's Shutdown waits for those, so destroy
  // this after it.
  ~QtCallQueuePump();
  QtCallQueuePump(const QtCallQueuePump&) = delete;
  QtCallQueuePump& operator=(const QtCallQueuePump&) = delete;

  // Uninstalls the hook and destroys the receiver, dropping a serve event not yet delivered.
  // Main thread; idempotent.
  void Stop();

  // The receiver's side: called by the serve event before it serves.
  void ServeEventTaken() { FEventPending.store(false); }

 private:
  static void Wake(void* AContext);

  std::mutex FLock;  // a hook call in flight against Stop destroying the receiver
  std::unique_ptr<QObject> FReceiver;
  // One serve event in Qt's queue at a time: while the main thread serves outside the loop
  // (ServeUntil), wake-ups would otherwise pile up there.
  std::atomic<bool> FEventPending{false};
};

}  // namespace ui::qt

#include "QtCallQueuePump.h"

#include <QCoreApplication>
#include <QEvent>

#include "QtEventGuard.h"
#include "TCallQueue.h"

namespace ui::qt {

namespace {

QEvent::Type ServeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class ServeReceiver : public QObject {
 public:
  explicit ServeReceiver(QtCallQueuePump& APump) : FPump(APump) {}

  bool event(QEvent* AEvent) override {
    if (AEvent->type() != ServeEventType()) return QObject::event(AEvent);
    // Cleared before serving: a post that lands after the queue's snapshot must post anew.
    FPump.ServeEventTaken();
    CallFromEventLoop("main-thread call", [] { TCallQueue::ServePending(); });
    return true;
  }

 private:
  QtCallQueuePump& FPump;
};

}  // namespace

QtCallQueuePump::QtCallQueuePump() : FReceiver(std::make_unique<ServeReceiver>(*this)) {
  TCallQueue::SetWakeHook(&QtCallQueuePump::Wake, this);
}

QtCallQueuePump::~QtCallQueuePump() {
  Stop();
}

void QtCallQueuePump::Stop() {
  TCallQueue::SetWakeHook(nullptr, nullptr);
  std::unique_ptr<QObject> receiver;
  {
    std::lock_guard guard(FLock);
    receiver = std::move(FReceiver);
  }
  receiver.reset();  // removes its undelivered events from Qt's queue
}

void QtCallQueuePump::Wake(void* AContext) {
  auto& pump = *static_cast<QtCallQueuePump*>(AContext);
  if (pump.FEventPending.exchange(true)) return;
  std::lock_guard guard(pump.FLock);
  if (pump.FReceiver) {
    // Qt takes ownership of the event; postEvent is safe from any thread.
    QCoreApplication::postEvent(pump.FReceiver.get(), new QEvent(ServeEventType()));
  }
}

}  // namespace ui::qt

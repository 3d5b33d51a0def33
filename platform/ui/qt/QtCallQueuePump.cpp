#include "QtCallQueuePump.h"

#include <QCoreApplication>
#include <QEvent>
#include <new>

#include "QtEventGuard.h"

namespace ui::qt {

namespace {

QEvent::Type ServeEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class ServeReceiver : public QObject {
 public:
  bool event(QEvent* AEvent) override {
    if (AEvent->type() != ServeEventType()) return QObject::event(AEvent);
    CallFromEventLoop("main-thread call", [] { TCallQueue::ServePending(); });
    return true;
  }
};

}  // namespace

QtCallQueuePump::QtCallQueuePump() : FReceiver(std::make_unique<ServeReceiver>()) {
  TCallQueue::InstallWaker(*this);
}

QtCallQueuePump::~QtCallQueuePump() {
  Stop();
}

void QtCallQueuePump::Stop() {
  TCallQueue::RemoveWaker(*this);
  FReceiver.reset();  // removes its undelivered events from Qt's queue
}

bool QtCallQueuePump::Wake() noexcept {
  try {
    // Qt takes ownership of the event; postEvent is safe from any thread and always queues it.
    QCoreApplication::postEvent(FReceiver.get(), new QEvent(ServeEventType()));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace ui::qt

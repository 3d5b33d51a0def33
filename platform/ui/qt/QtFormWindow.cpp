#include "QtFormWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>

#include "QtEventGuard.h"

namespace ui::qt {

namespace {

// Qt describes a plain top-level QWidget as a client area ("filler" over AT-SPI); a form is the
// application's frame, which screen readers announce by its title, the caption.
QAccessibleInterface* FormWindowAccessible(const QString& /*AClassName*/, QObject* AObject) {
  if (auto* window = dynamic_cast<QtFormWindow*>(AObject)) {
    return new QAccessibleWidget(window, QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

QtFormWindow::QtFormWindow() : QWidget(nullptr, Qt::Window) {
  // Asked only once an accessibility client is active; installed once for every form window.
  static const bool installed = [] {
    QAccessible::installFactory(&FormWindowAccessible);
    return true;
  }();
  (void)installed;
}

void QtFormWindow::closeEvent(QCloseEvent* AEvent) {
  AEvent->ignore();
  CallFromEventLoop("close request", FOnCloseRequest);
}

}  // namespace ui::qt

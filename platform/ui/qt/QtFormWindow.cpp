#include "QtFormWindow.h"

#include <QCloseEvent>

#include "QtEventGuard.h"

namespace ui::qt {

QtFormWindow::QtFormWindow() : QWidget(nullptr, Qt::Window) {}

void QtFormWindow::closeEvent(QCloseEvent* AEvent) {
  AEvent->ignore();
  CallFromEventLoop("close request", FOnCloseRequest);
}

}  // namespace ui::qt

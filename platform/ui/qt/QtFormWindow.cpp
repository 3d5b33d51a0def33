#include "QtFormWindow.h"

#include <QCloseEvent>
#include <QIcon>
#include <QMetaObject>
#include <QPixmap>

#include "QtEventGuard.h"

namespace ui::qt {

QtFormWindow::QtFormWindow() : QWidget(nullptr, Qt::Window) {}

void QtFormWindow::SetIconImages(std::vector<QByteArray> AImages) {
  FIconImages = std::move(AImages);
  if (FDrawn) ApplyIcon();
}

void QtFormWindow::closeEvent(QCloseEvent* AEvent) {
  AEvent->ignore();
  CallFromEventLoop("close request", FOnCloseRequest);
}

void QtFormWindow::paintEvent(QPaintEvent* AEvent) {
  QWidget::paintEvent(AEvent);
  if (FDrawn) return;
  FDrawn = true;
  // Queued: it runs once this frame has been put on the screen. The window is the context, so
  // the call goes with it if the window goes first.
  if (!FIconImages.empty()) {
    QMetaObject::invokeMethod(
        this, [this] { ApplyIcon(); }, Qt::QueuedConnection);
  }
}

void QtFormWindow::ApplyIcon() {
  QIcon icon;
  for (const QByteArray& bytes : FIconImages) {
    QPixmap pixmap;
    if (pixmap.loadFromData(bytes)) icon.addPixmap(pixmap);
  }
  FIconImages.clear();
  if (!icon.isNull()) setWindowIcon(icon);
}

}  // namespace ui::qt

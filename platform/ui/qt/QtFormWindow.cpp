#include "QtFormWindow.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBuffer>
#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMetaObject>
#include <QPixmap>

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
    QBuffer buffer;
    buffer.setData(bytes);
    // Read as the PNG it is, by Qt's own reader: asked to find the format, Qt loads every
    // image-format plugin it has (here three, and libjpeg with them) to ask each about the data.
    QImageReader reader(&buffer, "png");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  }
  FIconImages.clear();
  if (!icon.isNull()) setWindowIcon(icon);
}

}  // namespace ui::qt

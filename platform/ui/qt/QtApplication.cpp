#include "QtApplication.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <stdexcept>
#include <utility>

#include "QtEventGuard.h"
#include "QtForm.h"
#include "QtLauncherProgress.h"
#include "QtTimer.h"

namespace ui::qt {

QtApplication::~QtApplication() = default;

void QtApplication::Initialize() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
    throw std::logic_error("the Qt backend needs a QApplication, made by the platform's start-up");
  }
  if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
    throw std::logic_error("the Qt backend must be initialised on the QApplication's thread");
  }
  // The forms decide what closing means; a hidden last window must not end the loop.
  QApplication::setQuitOnLastWindowClosed(false);
  FPump = std::make_unique<QtCallQueuePump>();
  InstallExceptionReporter();
}

void QtApplication::SetProgramIdentity(std::string_view AName, std::string_view AVersion,
                                       std::string_view ADesktopId) {
  const auto text = [](std::string_view AText) {
    return QString::fromUtf8(AText.data(), static_cast<qsizetype>(AText.size()));
  };
  QCoreApplication::setApplicationName(text(AName));
  QCoreApplication::setApplicationVersion(text(AVersion));
  // Before the first window: Wayland and X11 desktops read it when a window appears.
  QGuiApplication::setDesktopFileName(text(ADesktopId));
  FDesktopId = text(ADesktopId);
}

std::unique_ptr<ui::NativeForm> QtApplication::CreateForm() {
  return std::make_unique<QtForm>();
}

std::unique_ptr<ui::NativeTaskProgress> QtApplication::CreateTaskProgress(
    ui::NativeForm& /*AForm*/) {
  return std::make_unique<QtLauncherProgress>(FDesktopId);  // the entry, not a window, shows it
}

std::unique_ptr<ui::NativeTimer> QtApplication::CreateTimer(std::function<void()> AOnTick) {
  return std::make_unique<QtTimer>(std::move(AOnTick));
}

void QtApplication::RunLoop() {
  if (FQuitRequested) return;
  QApplication::exec();
}

void QtApplication::Quit() {
  FQuitRequested = true;
  QCoreApplication::quit();
}

void QtApplication::ProcessMessages() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Removing the waker waits out any wake-up call still in flight, so the pump can go at once.
void QtApplication::Finalize() {
  FPump.reset();
}

}  // namespace ui::qt

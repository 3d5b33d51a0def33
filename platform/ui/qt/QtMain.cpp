// The program's entry point on Linux: Qt's start-up, then the program.

#include <QApplication>
#include <QtGlobal>
#include <cstdlib>
#include <exception>

#include "ProgramEntry.h"
#include "QtApplication.h"

#ifndef TWINCOUNT_VERSION
#error "TWINCOUNT_VERSION must be defined by the build"
#endif

int main(int argc, char** argv) {
  // Takes Qt's own options (-platform, -style, ...) out of argv; the program reads none.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TwinCount"));
  QApplication::setApplicationVersion(QStringLiteral(TWINCOUNT_VERSION));
  // Matches twincount.desktop, so desktops find the program's icon and name.
  QGuiApplication::setDesktopFileName(QStringLiteral("twincount"));
  try {
    return RunProgram(std::make_unique<ui::qt::QtApplication>());
  } catch (const std::exception& e) {
    qCritical("TwinCount: %s", e.what());
  } catch (...) {
    qCritical("TwinCount: unhandled exception of unknown type");
  }
  return EXIT_FAILURE;
}

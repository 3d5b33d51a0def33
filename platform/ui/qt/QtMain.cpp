// The program's entry point on Linux: Qt's start-up, then the program.

#include <QApplication>
#include <QtGlobal>
#include <cstdlib>
#include <exception>

#include "ProgramEntry.h"
#include "QtApplication.h"

int main(int argc, char** argv) {
  // Takes Qt's own options (-platform, -style, ...) out of argv; the program reads none.
  QApplication app(argc, argv);
  try {
    return RunProgram(std::make_unique<ui::qt::QtApplication>());
  } catch (const std::exception& e) {
    // The program's name once it has given one, the executable's until then.
    qCritical("%s: %s", qPrintable(QCoreApplication::applicationName()), e.what());
  } catch (...) {
    qCritical("%s: unhandled exception of unknown type",
              qPrintable(QCoreApplication::applicationName()));
  }
  return EXIT_FAILURE;
}

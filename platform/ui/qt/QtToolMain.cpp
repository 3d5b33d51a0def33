// main() of the test programs that drive real widgets without GoogleTest: the suites' Qt
// start-up, then TestProgramMain.

#include <QApplication>

#include "TestProgramMain.h"

int main(int argc, char** argv) {
  // As the form suites: without a display, Qt's offscreen platform.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  const QApplication app(argc, argv);
  return TestProgramMain(argc, argv);
}

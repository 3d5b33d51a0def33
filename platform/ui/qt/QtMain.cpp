// The program's entry point on Linux: Qt's start-up, then the program.
//
// A start-up that fails (no display, a display that cannot be opened, a form or worker thread
// that cannot be made) ends the process with one line on stderr, "<name>: <what went wrong>", and
// exit code 1; where a window can still show, a message box says the same, since a program
// started from a desktop menu has nobody reading stderr. UI_NO_ERROR_BOX=1 in the environment
// leaves the box out (the tests set it: a box would wait for a click).

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "ProgramEntry.h"
#include "QtApplication.h"

namespace {

constexpr const char* kWhatToDo = "run it in a desktop session, or under xvfb-run";

std::string ExecutableName(const char* AArgv0) {
  const std::string_view path = AArgv0 != nullptr ? AArgv0 : "";
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// getenv races only setenv, and nothing in this process changes its environment.
const char* Environment(const char* AName) {
  return std::getenv(AName);  // NOLINT(concurrency-mt-unsafe): see above
}

bool IsSet(const char* AName) {
  const char* value = Environment(AName);
  return value != nullptr && *value != '\0';
}

// Qt's default platform needs a display; without one, QApplication's constructor aborts.
bool NoDisplayForDefaultPlatform() {
  const char* platform = Environment("QT_QPA_PLATFORM");
  const std::string_view name = platform != nullptr ? platform : "";
  const bool needsDisplay = name.empty() || name.starts_with("xcb") || name.starts_with("wayland");
  return needsDisplay && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
}

// While QApplication comes up, Qt's messages wait here: a platform that fails to load ends in
// qFatal, which becomes the one line; the warnings before it say why. Once up, they go on.
std::string TheExecutable;
std::string TheDisplay;  // DISPLAY as the process started with it
QStringList TheStartupMessages;
QtMessageHandler ThePreviousHandler = nullptr;

void StartupMessageHandler(QtMsgType AType, const QMessageLogContext& /*AContext*/,
                           const QString& AMessage) {
  if (AType != QtFatalMsg) {
    TheStartupMessages.append(AMessage);
    return;
  }
  const QString cause = TheStartupMessages.isEmpty() ? AMessage : TheStartupMessages.first();
  (void)std::fprintf(stderr, "%s: cannot open the display (DISPLAY=%s): %s; %s\n",
                     TheExecutable.c_str(), TheDisplay.c_str(), qPrintable(cause), kWhatToDo);
  (void)std::fflush(stderr);
  std::_Exit(EXIT_FAILURE);  // as qFatal would end it, but without the core dump
}

void EndStartupMessages() {
  qInstallMessageHandler(ThePreviousHandler);
  for (const QString& message : TheStartupMessages) qWarning("%s", qPrintable(message));
  TheStartupMessages.clear();
}

void ReportStartFailure(const QString& AWhat) {
  const QString name = QCoreApplication::applicationName();
  qCritical("%s: %s", qPrintable(name), qPrintable(AWhat));
  if (IsSet("UI_NO_ERROR_BOX")) return;
  QMessageBox box(QMessageBox::Critical, name, AWhat, QMessageBox::Ok);
  // Selectable, so that the user can copy it into a report.
  box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  (void)box.exec();
}

}  // namespace

int main(int argc, char** argv) {
  TheExecutable = ExecutableName(argc > 0 ? argv[0] : nullptr);
  const char* display = Environment("DISPLAY");
  TheDisplay = display != nullptr ? display : "";
  if (NoDisplayForDefaultPlatform()) {
    (void)std::fprintf(stderr, "%s: no display: DISPLAY and WAYLAND_DISPLAY are unset; %s\n",
                       TheExecutable.c_str(), kWhatToDo);
    return EXIT_FAILURE;
  }
  ThePreviousHandler = qInstallMessageHandler(&StartupMessageHandler);
  // Takes Qt's own options (-platform, -style, ...) out of argv; the program reads none.
  QApplication app(argc, argv);
  EndStartupMessages();
  try {
    return RunProgram(std::make_unique<ui::qt::QtApplication>());
  } catch (const std::exception& e) {
    // The program's name once it has given one, the executable's until then.
    ReportStartFailure(QString::fromUtf8(e.what()));
  } catch (...) {
    ReportStartFailure(QStringLiteral("unhandled exception of unknown type"));
  }
  return EXIT_FAILURE;
}

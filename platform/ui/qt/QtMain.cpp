// The program's entry point on Linux: Qt's start-up, then the program.
//
// A start-up that fails (no display, a window system that cannot be reached, with each platform
// of Qt's that was tried and what it was pointed at, a form or worker thread that cannot be made)
// ends the process with one line on stderr, "<name>: <what went wrong>", and
// exit code 1; where a window can still show, a message box says the same, since a program
// started from a desktop menu has nobody reading stderr. UI_NO_ERROR_BOX=1 in the environment
// leaves the box out (the tests set it: a box would wait for a click).

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "ProgramEntry.h"
#include "QtApplication.h"

namespace {

constexpr const char* kWhatToDo = "run it in a desktop session, or under xvfb-run";

std::string ExecutableName(const char* AArgv0) {
  const std::string_view path = AArgv0 != nullptr ? AArgv0 : "";
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// getenv races only setenv, and nothing in this process changes its environment. Never null.
const char* Environment(const char* AName) {
  const char* value = std::getenv(AName);  // NOLINT(concurrency-mt-unsafe): see above
  return value != nullptr ? value : "";
}

bool IsSet(const char* AName) {
  return *Environment(AName) != '\0';
}

// Qt's default platform needs a display; without one, QApplication's constructor aborts.
bool NoDisplayForDefaultPlatform() {
  const std::string_view name = Environment("QT_QPA_PLATFORM");
  const bool needsDisplay = name.empty() || name.starts_with("xcb") || name.starts_with("wayland");
  return needsDisplay && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY");
}

// While QApplication comes up, Qt's messages wait here: a platform that fails to load ends in
// qFatal, which becomes the one line; the warnings before it say why. Once up, they go on.
std::string TheExecutable;
QStringList TheStartupMessages;
QtMessageHandler ThePreviousHandler = nullptr;

// The variable a platform of Qt's finds its display server by, or nullptr.
const char* DisplayVariableOf(const QString& APlatform) {
  if (APlatform == QLatin1String("xcb")) return "DISPLAY";
  if (APlatform.startsWith(QLatin1String("wayland"))) return "WAYLAND_DISPLAY";
  return nullptr;
}

// Each platform Qt tried, as its messages tell: its name, the variable it read and its value, and
// the first message since the one before that says why it did not start.
QString WhatQtTried() {
  static const QRegularExpression tried(
      QStringLiteral(R"re(Could not (?:load|find) the Qt platform plugin "([^"]*)")re"));
  QStringList platforms;
  QString cause;
  for (const QString& message : std::as_const(TheStartupMessages)) {
    const QRegularExpressionMatch match = tried.match(message);
    if (!match.hasMatch()) {
      if (cause.isEmpty()) cause = message;
      continue;
    }
    const QString name = match.captured(1);
    QString entry = QStringLiteral("Qt's platform \"%1\"").arg(name);
    if (const char* variable = DisplayVariableOf(name)) {
      entry +=
          QStringLiteral(" (%1=%2)")
              .arg(QString::fromLatin1(variable), QString::fromLocal8Bit(Environment(variable)));
    }
    entry += QStringLiteral(": ") + (cause.isEmpty() ? message : cause);
    platforms.append(entry);
    cause.clear();
  }
  return platforms.join(QStringLiteral(", then "));
}

void StartupMessageHandler(QtMsgType AType, const QMessageLogContext& /*AContext*/,
                           const QString& AMessage) {
  if (AType != QtFatalMsg) {
    TheStartupMessages.append(AMessage);
    return;
  }
  QString tried = WhatQtTried();
  if (tried.isEmpty()) tried = TheStartupMessages.isEmpty() ? AMessage : TheStartupMessages.first();
  (void)std::fprintf(stderr, "%s: cannot start the window system: %s; %s\n", TheExecutable.c_str(),
                     qPrintable(tried), kWhatToDo);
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

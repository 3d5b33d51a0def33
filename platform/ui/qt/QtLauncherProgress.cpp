#include "QtLauncherProgress.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace ui::qt {

namespace {

// An object path element allows [A-Za-z0-9_] only.
QString PathElement(const QString& AName) {
  QString element = AName;
  for (QChar& c : element) {
    const char16_t u = c.unicode();
    const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                    (u >= u'0' && u <= u'9') || u == u'_';
    if (!ok) c = u'_';
  }
  return element;
}

}  // namespace

QtLauncherProgress::QtLauncherProgress(const QString& ADesktopId) {
  if (ADesktopId.isEmpty()) return;
  FAppUri = QStringLiteral("application://") + ADesktopId + QStringLiteral(".desktop");
  FObjectPath = QStringLiteral("/com/canonical/unity/launcherentry/") + PathElement(ADesktopId);
}

void QtLauncherProgress::Set(double AFraction) {
  Send(AFraction, true);
}

void QtLauncherProgress::Clear() {
  Send(0.0, false);
}

void QtLauncherProgress::Send(double AProgress, bool AVisible) const {
  if (FAppUri.isEmpty()) return;
  // Qt's shared connection, made at the first use and kept: a bus that cannot be reached is
  // tried once, then the connection simply stays unconnected.
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage update = QDBusMessage::createSignal(
      FObjectPath, QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
  update << FAppUri
         << QVariantMap{{QStringLiteral("progress"), AProgress},
                        {QStringLiteral("progress-visible"), AVisible}};
  (void)bus.send(update);  // a broadcast: nobody answers, and a dock that missed one reads the next
}

}  // namespace ui::qt

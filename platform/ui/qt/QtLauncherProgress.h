#pragma once

#include <QString>

#include "NativeUi.h"

namespace ui::qt {

// Progress on the Linux desktop: the launcher entry signal that docks and launchers read (KDE
// Plasma's task manager, GNOME's Dash to Dock, Ubuntu's dock, Plank). Each Set and Clear is
// one broadcast on the session bus,
//   com.canonical.Unity.LauncherEntry.Update("application://<desktop id>.desktop",
//                                            {"progress": d, "progress-visible": b}),
// which a dock matches to the entry of that name. No session bus (or no desktop id): nothing is
// sent, and nothing else happens either.
class QtLauncherProgress final : public ui::NativeTaskProgress {
 public:
  explicit QtLauncherProgress(const QString& ADesktopId);

  void Set(double AFraction) override;
  void Clear() override;

 private:
  void Send(double AProgress, bool AVisible) const;

  QString FAppUri;      // empty without a desktop id
  QString FObjectPath;  // the program's own: a dock reads only the signal's arguments
};

}  // namespace ui::qt

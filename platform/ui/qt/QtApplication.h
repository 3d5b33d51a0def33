#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "NativeUi.h"
#include "QtCallQueuePump.h"

namespace ui::qt {

// The backend over the QApplication that the platform's start-up (QtMain.cpp, or a test's main)
// constructed before the program's code runs.
class QtApplication : public ui::NativeApplication {
 public:
  QtApplication() = default;
  ~QtApplication() override;
  QtApplication(const QtApplication&) = delete;
  QtApplication& operator=(const QtApplication&) = delete;

  void Initialize() override;
  void SetProgramIdentity(std::string_view AName, std::string_view AVersion,
                          std::string_view ADesktopId) override;
  std::unique_ptr<ui::NativeForm> CreateForm() override;
  // The launcher entry of the desktop id given by SetProgramIdentity (QtLauncherProgress).
  std::unique_ptr<ui::NativeTaskProgress> CreateTaskProgress(ui::NativeForm& AForm) override;
  std::unique_ptr<ui::NativeTimer> CreateTimer(std::function<void()> AOnTick) override;
  void RunLoop() override;
  void Quit() override;
  void ProcessMessages() override;
  void Finalize() override;
  // A Qt program carries no resources of its own outside what the program hands the framework.
  std::string_view Resource(std::string_view /*AName*/) const override { return {}; }

 private:
  std::unique_ptr<QtCallQueuePump> FPump;  // the call queue's waker, Initialize to Finalize
  QString FDesktopId;                      // from SetProgramIdentity
  // Sticky, so a Quit made before the loop starts still ends it.
  bool FQuitRequested = false;
};

}  // namespace ui::qt

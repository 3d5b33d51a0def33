#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "NativeUi.h"
#include "TCallQueue.h"
#include "Win32HeldRedraws.h"
#include "Win32Support.h"

namespace ui::win32 {

class Win32Form;
class Win32Timer;

// The message loop, the call queue's pump, and what the forms share.
//
// The call queue is served by a message-only window: the application is the queue's waker, and
// each wake-up the queue asks for posts the window one message, whose window procedure runs what
// is pending (the queue keeps at most one wake-up outstanding). A window rather than a thread
// message, so that modal loops (menus, message boxes, a window being dragged) still serve the
// queue.
class Win32Application final : public ui::NativeApplication, private ICallQueueWaker {
 public:
  Win32Application();
  ~Win32Application() override;
  Win32Application(const Win32Application&) = delete;
  Win32Application& operator=(const Win32Application&) = delete;

  void Initialize() override;
  // The executable's version block names the program on Windows.
  void SetProgramIdentity(std::string_view /*AName*/, std::string_view /*AVersion*/,
                          std::string_view /*ADesktopId*/) override {}
  std::unique_ptr<ui::NativeForm> CreateForm() override;
  // The form's taskbar button (Win32TaskbarProgress).
  std::unique_ptr<ui::NativeTaskProgress> CreateTaskProgress(ui::NativeForm& AForm) override;
  std::unique_ptr<ui::NativeTimer> CreateTimer(std::function<void()> AOnTick) override;
  void RunLoop() override;
  void Quit() override;
  void ProcessMessages() override;
  void Finalize() override;
  std::string_view Resource(std::string_view AName) const override;

  // A timer's WM_TIMER, on the call queue's window; nothing before Initialize or after Finalize.
  void StartTimer(Win32Timer& ATimer, std::uint32_t AIntervalMs);
  void StopTimer(Win32Timer& ATimer);
  // An id for a new timer that no timer of this application has had.
  UINT_PTR NewTimerId() { return ++FLastTimerId; }

  // Forms register so the loop gives them keyboard navigation (Tab, Enter, Escape).
  void AddForm(Win32Form* AForm);
  void RemoveForm(Win32Form* AForm);

  // The memos whose drawing waits for the loop, brought back from the call queue's window.
  Win32HeldRedraws& HeldRedraws() { return FHeldRedraws; }

  // Makes the main thread a COM apartment, once, when a screen reader first asks for a control
  // (COM is not loaded for a start that nobody reads); until Finalize. Nothing before Initialize.
  void StartCom();

 private:
  static LRESULT CALLBACK QueueWindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam,
                                          LPARAM ALParam);
  bool Wake() noexcept override;
  // Keyboard navigation for our forms, else translate and dispatch.
  void Dispatch(MSG& AMsg);

  // Set before the waker is installed and cleared only after it is removed, so a wake-up call on
  // a posting thread always finds the window.
  HWND FQueueWindow = nullptr;
  bool FComInitialized = false;  // StartCom to Finalize
  Win32HeldRedraws FHeldRedraws;
  std::vector<Win32Form*> FForms;
  std::vector<Win32Timer*> FTimers;  // the running ones: a WM_TIMER of another is stale
  UINT_PTR FLastTimerId = 0;
};

}  // namespace ui::win32

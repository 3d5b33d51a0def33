#pragma once

#include <memory>

#include "NativeUi.h"
#include "Win32Support.h"

struct ITaskbarList3;

namespace ui::win32 {

// Progress on the window's taskbar button, through the shell's ITaskbarList3: the normal (green)
// state with the fraction done while shown, no progress once cleared. Where the shell object
// cannot be made (no COM, no taskbar), nothing is shown and nothing fails. Main thread only.
class Win32TaskbarProgress final : public ui::NativeTaskProgress {
 public:
  explicit Win32TaskbarProgress(HWND AWindow);
  ~Win32TaskbarProgress() override;
  Win32TaskbarProgress(const Win32TaskbarProgress&) = delete;
  Win32TaskbarProgress& operator=(const Win32TaskbarProgress&) = delete;

  void Set(double AFraction) override;
  void Clear() override;

  // What the suites look at: whether the shell's object was made, and what its last call
  // returned (S_OK before any).
  bool HasTaskbar() const { return FTaskbar != nullptr; }
  HRESULT LastResult() const { return FLastResult; }

 private:
  struct Release {
    void operator()(ITaskbarList3* AObject) const;
  };

  HWND FWindow;
  bool FComStarted = false;  // this object's CoInitializeEx, which its destructor balances
  std::unique_ptr<ITaskbarList3, Release> FTaskbar;  // one reference of ours
  bool FShowing = false;                             // the button is in the normal state
  HRESULT FLastResult = S_OK;
};

}  // namespace ui::win32

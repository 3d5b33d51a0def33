#include "Win32TaskbarProgress.h"

#include <shobjidl.h>

#include "Win32OleApi.h"

namespace ui::win32 {

namespace {

// The fraction's resolution on the button: far finer than its pixels.
constexpr ULONGLONG kTotal = 10000;

}  // namespace

void Win32TaskbarProgress::Release::operator()(ITaskbarList3* AObject) const {
  AObject->Release();
}

Win32TaskbarProgress::Win32TaskbarProgress(HWND AWindow) : FWindow(AWindow) {
  // S_FALSE: COM was up on this thread already, and still counts one more start to balance.
  // RPC_E_CHANGED_MODE: up in another mode, which serves as well but is not ours to end.
  const HRESULT started = Win32OleApi::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  FComStarted = SUCCEEDED(started);
  ITaskbarList3* taskbar = nullptr;
  FLastResult =
      Win32OleApi::CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_ITaskbarList3, reinterpret_cast<void**>(&taskbar));
  if (FAILED(FLastResult) || taskbar == nullptr) return;
  FTaskbar.reset(taskbar);
  FLastResult = FTaskbar->HrInit();
  if (FAILED(FLastResult)) FTaskbar.reset();
}

Win32TaskbarProgress::~Win32TaskbarProgress() {
  if (FTaskbar && FShowing) (void)FTaskbar->SetProgressState(FWindow, TBPF_NOPROGRESS);
  FTaskbar.reset();
  if (FComStarted) Win32OleApi::CoUninitialize();
}

void Win32TaskbarProgress::Set(double AFraction) {
  if (!FTaskbar) return;
  if (!FShowing) {
    FLastResult = FTaskbar->SetProgressState(FWindow, TBPF_NORMAL);
    // A window whose button does not exist yet fails here; the next Set tries again.
    FShowing = SUCCEEDED(FLastResult);
    if (!FShowing) return;
  }
  const auto done = static_cast<ULONGLONG>(AFraction * static_cast<double>(kTotal) + 0.5);
  FLastResult = FTaskbar->SetProgressValue(FWindow, done, kTotal);
}

void Win32TaskbarProgress::Clear() {
  if (!FTaskbar) return;
  FLastResult = FTaskbar->SetProgressState(FWindow, TBPF_NOPROGRESS);
  FShowing = false;
}

}  // namespace ui::win32

#include "Win32Application.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "TCallQueue.h"
#include "Win32Form.h"
#include "Win32OleApi.h"
#include "Win32TaskbarProgress.h"
#include "Win32Timer.h"

namespace ui::win32 {

namespace {

constexpr UINT kServeMessage = WM_APP + 1;
constexpr wchar_t kQueueWindowClass[] = L"UiCallQueue";

// Registers once per process, however many applications are made. The result is dropped because a
// missing class shows up in Initialize, as a window that cannot be created.
void RegisterQueueWindowClass() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window once it knows its application
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kQueueWindowClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  (void)registered;
}

}  // namespace

Win32Application::Win32Application() = default;

Win32Application::~Win32Application() {
  if (FQueueWindow != nullptr) Finalize();
}

void Win32Application::Initialize() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES;
  InitCommonControlsEx(&controls);
  InstallExceptionReporter();

  RegisterQueueWindowClass();
  HWND window = CreateWindowExW(0, kQueueWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) throw std::runtime_error("cannot create the call queue's window");
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&QueueWindowProc));
  FQueueWindow = window;
  FHeldRedraws.SetWindow(window);
  TCallQueue::InstallWaker(*this);  // wakes at once for a call posted before
}

// A single-threaded apartment: screen readers reach the controls' accessible objects through COM,
// and this thread's message loop serves their calls. S_FALSE (initialised already) also counts,
// and is balanced in Finalize.
void Win32Application::StartCom() {
  if (FComInitialized || FQueueWindow == nullptr) return;
  // After a failure the flag stays false: the next call tries again, and Finalize has nothing to
  // balance.
  FComInitialized = SUCCEEDED(Win32OleApi::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

std::unique_ptr<ui::NativeForm> Win32Application::CreateForm() {
  return std::make_unique<Win32Form>(*this);
}

std::unique_ptr<ui::NativeTaskProgress> Win32Application::CreateTaskProgress(
    ui::NativeForm& AForm) {
  // A form of another platform makes the cast throw std::bad_cast.
  return std::make_unique<Win32TaskbarProgress>(dynamic_cast<Win32Form&>(AForm).Handle());
}

std::unique_ptr<ui::NativeTimer> Win32Application::CreateTimer(std::function<void()> AOnTick) {
  return std::make_unique<Win32Timer>(*this, std::move(AOnTick));
}

void Win32Application::StartTimer(Win32Timer& ATimer, std::uint32_t AIntervalMs) {
  if (FQueueWindow == nullptr) return;
  // Raises short intervals to the system's least, 10 ms: 0 and 3 both become 10.
  const UINT interval = std::max<std::uint32_t>(AIntervalMs, USER_TIMER_MINIMUM);
  // The same id again only changes the interval. One the system cannot give stays stopped.
  if (SetTimer(FQueueWindow, ATimer.Id(), interval, nullptr) == 0) return;
  // A restarted timer is already listed; a second entry would outlive the single erase in
  // StopTimer.
  if (std::find(FTimers.begin(), FTimers.end(), &ATimer) == FTimers.end()) {
    FTimers.push_back(&ATimer);
  }
}

void Win32Application::StopTimer(Win32Timer& ATimer) {
  const auto found = std::find(FTimers.begin(), FTimers.end(), &ATimer);
  if (found == FTimers.end()) return;
  // KillTimer leaves a WM_TIMER that is already queued. With the entry gone, QueueWindowProc finds
  // no match for its id and drops it.
  FTimers.erase(found);
  if (FQueueWindow != nullptr) KillTimer(FQueueWindow, ATimer.Id());
}

void Win32Application::RunLoop() {
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; either ends the loop.
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
}

void Win32Application::Quit() {
  PostQuitMessage(0);
}

void Win32Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Not ours to take: the loop that is to end must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    Dispatch(msg);
  }
}

void Win32Application::Finalize() {
  TCallQueue::RemoveWaker(*this);  // no wake-up call is in flight after this: the window may go
  FHeldRedraws.SetWindow(nullptr);
  FTimers.clear();  // their WM_TIMERs go with the window
  if (FQueueWindow != nullptr) {
    SetWindowLongPtrW(FQueueWindow, GWLP_USERDATA, 0);
    DestroyWindow(FQueueWindow);
    FQueueWindow = nullptr;
  }
  if (FComInitialized) {
    Win32OleApi::CoUninitialize();
    FComInitialized = false;
  }
}

// The view points into the loaded executable, so nothing is copied or freed. A name that is not
// found and a failed load both give an empty view.
std::string_view Win32Application::Resource(std::string_view AName) const {
  const String name = WideName(AName);
  HRSRC found = FindResourceW(nullptr, Wide(name), MAKEINTRESOURCEW(10) /* RT_RCDATA, wide */);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return {};
  // Resources stay mapped with the executable for the whole run.
  return std::string_view(static_cast<const char*>(bytes), SizeofResource(nullptr, found));
}

void Win32Application::AddForm(Win32Form* AForm) {
  FForms.push_back(AForm);
}

void Win32Application::RemoveForm(Win32Form* AForm) {
  std::erase(FForms, AForm);
}

// Fails when the thread's message queue is full; the queue then asks again at the next post.
bool Win32Application::Wake() noexcept {
  return PostMessageW(FQueueWindow, kServeMessage, 0, 0) != 0;
}

void Win32Application::Dispatch(MSG& AMsg) {
  if (AMsg.hwnd != nullptr) {
    // Messages are addressed to the focused control, so its top-level window is what is compared
    // with the forms.
    HWND root = GetAncestor(AMsg.hwnd, GA_ROOT);
    const bool ours = std::any_of(FForms.begin(), FForms.end(), [root](const Win32Form* AForm) {
      return AForm->Handle() == root;
    });
    // True means the message has been handled, so it must not be dispatched a second time.
    if (ours && IsDialogMessageW(root, &AMsg)) return;
  }
  TranslateMessage(&AMsg);
  DispatchMessageW(&AMsg);
}

LRESULT CALLBACK Win32Application::QueueWindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam,
                                                   LPARAM ALParam) {
  auto* self = reinterpret_cast<Win32Application*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA));
  if (self != nullptr) {
    switch (AMessage) {
      case kServeMessage:
        CallFromEventLoop("a queued call", [] { TCallQueue::ServePending(); });
        return 0;
      case WM_TIMER: {
        const auto id = static_cast<UINT_PTR>(AWParam);
        const auto running =
            std::find_if(self->FTimers.begin(), self->FTimers.end(),
                         [id](const Win32Timer* ATimer) { return ATimer->Id() == id; });
        if (running != self->FTimers.end()) {
          const Win32Timer* timer = *running;
          timer->Tick();  // guarded
        }
        return 0;
      }
      case Win32HeldRedraws::kResumeMessage:
        CallFromEventLoop("redrawing the log", [self] { self->FHeldRedraws.ResumeArrived(); });
        return 0;
      default:
        break;
    }
  }
  return DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
}

}  // namespace ui::win32

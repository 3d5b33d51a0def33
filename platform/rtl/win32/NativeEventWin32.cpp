// Events over Win32 event objects.

#include "WindowsApi.h"

#include "OsServices.h"

namespace os {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Win32 wide text is UTF-16");

class Win32Event final : public NativeEvent {
 public:
  explicit Win32Event(HANDLE AHandle) : FHandle(AHandle) {}
  ~Win32Event() override { CloseHandle(FHandle); }
  Win32Event(const Win32Event&) = delete;
  Win32Event& operator=(const Win32Event&) = delete;

  void Set() override { SetEvent(FHandle); }
  void Reset() override { ResetEvent(FHandle); }

  WaitStatus Wait(std::uint32_t ATimeoutMs) override {
    static_assert(INFINITE == UINT32_MAX, "the interface's 'forever' is Win32's INFINITE");
    switch (WaitForSingleObject(FHandle, ATimeoutMs)) {
      case WAIT_OBJECT_0:
        return WaitStatus::Signaled;
      case WAIT_TIMEOUT:
        return WaitStatus::Timeout;
      default:
        return WaitStatus::Failed;
    }
  }

 private:
  HANDLE FHandle;
};

}  // namespace

std::unique_ptr<NativeEvent> CreateNativeEvent(bool AManualReset, bool AInitialState,
                                               const String& /*AName*/) {
  // The kernel object stays unnamed: nothing here opens an event by name, and a named one would
  // sit in the session's namespace where any other process could open, set or reset it. TEvent
  // keeps the name as the event's identity.
  HANDLE handle = CreateEventW(nullptr, AManualReset, AInitialState, nullptr);
  if (handle == nullptr) return nullptr;
  try {
    return std::make_unique<Win32Event>(handle);
  } catch (...) {
    CloseHandle(handle);
    throw;
  }
}

}  // namespace os

// Events over Win32 event objects.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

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
                                               const String& AName) {
  // Named events live in the session's namespace; an empty name makes a private event.
  const wchar_t* name = AName.empty() ? nullptr : reinterpret_cast<const wchar_t*>(AName.c_str());
  SetLastError(ERROR_SUCCESS);
  HANDLE handle = CreateEventW(nullptr, AManualReset, AInitialState, name);
  if (handle == nullptr) {
    return nullptr;  // e.g. the name belongs to an object of another type
  }
  // CreateEventW opens an existing event of that name instead of failing; that event belongs to
  // someone else, with their reset mode and state, so it is refused.
  if (name != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(handle);
    return nullptr;
  }
  try {
    return std::make_unique<Win32Event>(handle);
  } catch (...) {
    CloseHandle(handle);
    throw;
  }
}

}  // namespace os

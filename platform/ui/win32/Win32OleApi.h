#pragma once

#include <oleacc.h>

#include "Win32Support.h"

namespace ui::win32 {

// The COM, Active Accessibility and BSTR functions the backend calls, from DLLs loaded on the
// first call that needs one: a start-up never waits for ole32, oleacc and oleaut32 (under Wine
// mapping and relocating them, and an apartment of the main thread, come before the window could
// show). Each call has its system function's contract; one whose DLL or entry point cannot be
// loaded fails as stated at its declaration. The DLLs stay loaded until the process ends. Any
// thread.
class Win32OleApi final {
 public:
  Win32OleApi() = delete;

  // Fail with E_NOTIMPL without ole32.
  static HRESULT CoInitializeEx(void* AReserved, DWORD AModel);
  static HRESULT CoCreateInstance(REFCLSID AClass, IUnknown* AOuter, DWORD AContext, REFIID AIid,
                                  void** AObject);
  // Nothing without ole32 (nothing was started).
  static void CoUninitialize();
  // Fails with E_NOTIMPL without oleacc.
  static HRESULT CreateStdAccessibleObject(HWND AWindow, LONG AObjectId, REFIID AIid,
                                           void** AObject);
  // E_NOTIMPL (negative, as the system's failures are) without oleacc.
  static LRESULT LresultFromObject(REFIID AIid, WPARAM AWParam, IUnknown* AObject);
  // nullptr (as without memory) without oleaut32.
  static BSTR SysAllocStringLen(const OLECHAR* AText, UINT ALength);

 private:
  // Each DLL's functions are looked up together, the first time one of them is called.
  struct Com {
    decltype(&::CoInitializeEx) Initialize = nullptr;
    decltype(&::CoUninitialize) Uninitialize = nullptr;
    decltype(&::CoCreateInstance) CreateInstance = nullptr;
  };
  struct Accessibility {
    decltype(&::CreateStdAccessibleObject) CreateStandard = nullptr;
    decltype(&::LresultFromObject) Lresult = nullptr;
  };
  static const Com& TheCom();
  static const Accessibility& TheAccessibility();
};

}  // namespace ui::win32

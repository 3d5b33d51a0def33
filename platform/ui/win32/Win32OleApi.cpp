/*
 * Finds system functions by name at run time and forwards calls to them. Function-local statics
 * hold the pointers, so each lookup runs once, even when threads race to it, and a failed one is
 * remembered: its pointer stays null. Each public function tests its own pointer before calling
 * through it.
 */
#include "Win32OleApi.h"

#include <bit>

namespace ui::win32 {

namespace {

// From the system folder only: never a DLL of these names beside the executable.
HMODULE LoadSystemDll(const wchar_t* AName) {
  return LoadLibraryExW(AName, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// Gives null for a missing module and a missing function alike. Nothing checks TFunction against
// the real export, so callers take it by decltype from the system's own declaration.
template <typename TFunction>
TFunction Entry(HMODULE AModule, const char* AName) {
  return AModule != nullptr ? std::bit_cast<TFunction>(GetProcAddress(AModule, AName)) : nullptr;
}

}  // namespace

const Win32OleApi::Com& Win32OleApi::TheCom() {
  static const Com com = [] {
    Com c;
    HMODULE ole32 = LoadSystemDll(L"ole32.dll");
    c.Initialize = Entry<decltype(c.Initialize)>(ole32, "CoInitializeEx");
    c.Uninitialize = Entry<decltype(c.Uninitialize)>(ole32, "CoUninitialize");
    c.CreateInstance = Entry<decltype(c.CreateInstance)>(ole32, "CoCreateInstance");
    return c;
  }();
  return com;
}

const Win32OleApi::Accessibility& Win32OleApi::TheAccessibility() {
  static const Accessibility accessibility = [] {
    Accessibility a;
    HMODULE oleacc = LoadSystemDll(L"oleacc.dll");
    a.CreateStandard = Entry<decltype(a.CreateStandard)>(oleacc, "CreateStdAccessibleObject");
    a.Lresult = Entry<decltype(a.Lresult)>(oleacc, "LresultFromObject");
    return a;
  }();
  return accessibility;
}

HRESULT Win32OleApi::CoInitializeEx(void* AReserved, DWORD AModel) {
  const auto initialize = TheCom().Initialize;
  return initialize != nullptr ? initialize(AReserved, AModel) : E_NOTIMPL;
}

HRESULT Win32OleApi::CoCreateInstance(REFCLSID AClass, IUnknown* AOuter, DWORD AContext,
                                      REFIID AIid, void** AObject) {
  const auto create = TheCom().CreateInstance;
  if (create == nullptr) {
    // Cleared so that a caller testing the pointer instead of the result does not read an old
    // value.
    if (AObject != nullptr) *AObject = nullptr;
    return E_NOTIMPL;
  }
  return create(AClass, AOuter, AContext, AIid, AObject);
}

void Win32OleApi::CoUninitialize() {
  if (const auto uninitialize = TheCom().Uninitialize) uninitialize();
}

HRESULT Win32OleApi::CreateStdAccessibleObject(HWND AWindow, LONG AObjectId, REFIID AIid,
                                               void** AObject) {
  const auto create = TheAccessibility().CreateStandard;
  if (create == nullptr) {
    // Win32NamedAccessible::Answer tests this pointer as well as the result.
    if (AObject != nullptr) *AObject = nullptr;
    return E_NOTIMPL;
  }
  return create(AWindow, AObjectId, AIid, AObject);
}

LRESULT Win32OleApi::LresultFromObject(REFIID AIid, WPARAM AWParam, IUnknown* AObject) {
  const auto lresult = TheAccessibility().Lresult;
  // HRESULT is signed, so widening E_NOTIMPL to a 64-bit LRESULT keeps it negative.
  return lresult != nullptr ? lresult(AIid, AWParam, AObject) : static_cast<LRESULT>(E_NOTIMPL);
}

BSTR Win32OleApi::SysAllocStringLen(const OLECHAR* AText, UINT ALength) {
  // The leading :: picks the system's function, not this member of the same name; decltype only
  // reads its type. ALength counts characters, not bytes.
  static const auto allocate =
      Entry<decltype(&::SysAllocStringLen)>(LoadSystemDll(L"oleaut32.dll"), "SysAllocStringLen");
  return allocate != nullptr ? allocate(AText, ALength) : nullptr;
}

}  // namespace ui::win32

#pragma once

#include <oleacc.h>

#include <memory>

#include "Win32Support.h"

namespace ui::win32 {

// The accessible object of a control's client area that screen readers get through Microsoft
// Active Accessibility: the system's standard one for the control's class (its role, value,
// state, location, children), with the name replaced. Windows names a text box after the label
// in front of it, and our forms have no labels.
//
// The object holds the standard one and forwards every call but the name to it, through its own
// IAccessible and, where the standard object has them, its own IOleWindow and IEnumVARIANT: one
// COM object, whichever interface a client starts from (each answers IUnknown with the same
// pointer, and every other interface of the object). It hands out none of the standard object's
// interfaces, which would lead a client to that object, without the name. Apartment-threaded:
// called on the main thread only, where COM is initialised.
class Win32NamedAccessible final : public IAccessible, public IOleWindow, public IEnumVARIANT {
 public:
  // The answer to WM_GETOBJECT for OBJID_CLIENT (AWParam as the message gave it): the standard
  // object of AWindow under AName, or 0 where it cannot be made, so that the caller lets the
  // system answer instead.
  static LRESULT Answer(HWND AWindow, WPARAM AWParam, const String& AName) noexcept;

  Win32NamedAccessible(const Win32NamedAccessible&) = delete;
  Win32NamedAccessible& operator=(const Win32NamedAccessible&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID AIid, void** AObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch, forwarded
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* ACount) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT AIndex, LCID ALocale, ITypeInfo** AInfo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID AIid, LPOLESTR* ANames, UINT ACount, LCID ALocale,
                                          DISPID* AIds) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID AId, REFIID AIid, LCID ALocale, WORD AFlags,
                                   DISPPARAMS* AParams, VARIANT* AResult, EXCEPINFO* AException,
                                   UINT* AArgError) override;

  // IAccessible: the name of the object itself is ours; everything else is forwarded.
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT AChild, BSTR* AName) override;
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** AParent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* ACount) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT AChild, IDispatch** AObject) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT AChild, BSTR* AValue) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT AChild, BSTR* ADescription) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT AChild, VARIANT* ARole) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT AChild, VARIANT* AState) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT AChild, BSTR* AHelp) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* AHelpFile, VARIANT AChild,
                                             LONG* ATopic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT AChild, BSTR* AShortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* AChild) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* AChildren) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT AChild, BSTR* AAction) override;
  HRESULT STDMETHODCALLTYPE accSelect(LONG AFlags, VARIANT AChild) override;
  HRESULT STDMETHODCALLTYPE accLocation(LONG* ALeft, LONG* ATop, LONG* AWidth, LONG* AHeight,
                                        VARIANT AChild) override;
  HRESULT STDMETHODCALLTYPE accNavigate(LONG ADirection, VARIANT AStart, VARIANT* AEnd) override;
  HRESULT STDMETHODCALLTYPE accHitTest(LONG AX, LONG AY, VARIANT* AChild) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT AChild) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT AChild, BSTR AName) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT AChild, BSTR AValue) override;

  // IOleWindow, forwarded
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* AWindow) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL AEnterMode) override;

  // IEnumVARIANT (the children), forwarded
  HRESULT STDMETHODCALLTYPE Next(ULONG ACount, VARIANT* AItems, ULONG* AFetched) override;
  HRESULT STDMETHODCALLTYPE Skip(ULONG ACount) override;
  HRESULT STDMETHODCALLTYPE Reset() override;
  HRESULT STDMETHODCALLTYPE Clone(IEnumVARIANT** AEnum) override;

 private:
  struct Releaser {
    void operator()(IUnknown* AObject) const { AObject->Release(); }
  };
  // Each holds one reference of its own.
  template <class I>
  using StandardPtr = std::unique_ptr<I, Releaser>;

  // Starts with one reference of its own.
  Win32NamedAccessible(StandardPtr<IAccessible> AStandard, const String& AName);
  ~Win32NamedAccessible() = default;

  static bool IsSelf(const VARIANT& AChild);

  StandardPtr<IAccessible> FStandard;
  StandardPtr<IOleWindow> FStandardWindow;      // null where the standard object has none
  StandardPtr<IEnumVARIANT> FStandardChildren;  // likewise
  String FName;
  ULONG FReferences = 1;  // apartment-threaded: every call comes on the main thread
};

}  // namespace ui::win32

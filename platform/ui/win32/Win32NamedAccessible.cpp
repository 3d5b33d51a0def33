/*
 * Wraps the system's standard accessible object for a window in one that gives its own name for
 * the control itself. Answer creates the standard object, hands its ownership to the wrapper and
 * turns the wrapper into a message result, after which the client's references keep it alive. The
 * constructor asks the standard object once for its two optional interfaces, and QueryInterface
 * offers them only where that worked, so the window and enumerator methods forward without a null
 * test. Forwarded calls return the standard object's results and error codes unchanged.
 */
#include "Win32NamedAccessible.h"

#include <new>
#include <utility>

#include "Win32OleApi.h"

namespace ui::win32 {

LRESULT Win32NamedAccessible::Answer(HWND AWindow, WPARAM AWParam, const String& AName) noexcept {
  IAccessible* made = nullptr;
  // Makes the system's object directly: AccessibleObjectFromWindow would ask this window again.
  if (FAILED(Win32OleApi::CreateStdAccessibleObject(AWindow, OBJID_CLIENT, IID_IAccessible,
                                                    reinterpret_cast<void**>(&made))) ||
      made == nullptr) {
    // Also reached when oleacc could not be loaded: the call then gives E_NOTIMPL and a null
    // pointer.
    return 0;
  }
  // Takes over the reference the creation returned, so every way out from here releases it.
  StandardPtr<IAccessible> standard(made);
  Win32NamedAccessible* named = nullptr;
  // Both the object and its copy of the name need memory. An exception leaving this noexcept
  // function would end the process, so it is caught here; the smart pointers release what they
  // already hold.
  try {
    named = new Win32NamedAccessible(std::move(standard), AName);
  } catch (const std::bad_alloc&) {
    return 0;  // the system answers, without the name
  }
  // The result holds a reference of its own, which the client's ObjectFromLresult takes over.
  const LRESULT result =
      Win32OleApi::LresultFromObject(IID_IAccessible, AWParam, static_cast<IAccessible*>(named));
  // Gives up the creation reference. If LresultFromObject failed and took none, the count goes
  // from 1 to 0 and the object is deleted here, so named must not be used afterwards.
  named->Release();
  // Failures are negative: E_NOTIMPL (0x80004001), for one, becomes 0, which tells the caller to
  // let the system answer.
  return result > 0 ? result : 0;
}

namespace {

// AObject's interface I, or null where it has none.
template <class I>
I* InterfaceOf(IUnknown& AObject, REFIID AIid) {
  // A successful QueryInterface has already counted the reference, so the caller adopts the
  // pointer without AddRef. AIid must be the ID of I, since the cast from void* checks nothing.
  void* found = nullptr;
  return SUCCEEDED(AObject.QueryInterface(AIid, &found)) ? static_cast<I*>(found) : nullptr;
}

}  // namespace

// AStandard must not be null. It is moved from first, so the two queries go through FStandard,
// which has to stay declared before the members they fill.
Win32NamedAccessible::Win32NamedAccessible(StandardPtr<IAccessible> AStandard, const String& AName)
    : FStandard(std::move(AStandard)),
      FStandardWindow(InterfaceOf<IOleWindow>(*FStandard, IID_IOleWindow)),
      FStandardChildren(InterfaceOf<IEnumVARIANT>(*FStandard, IID_IEnumVARIANT)),
      FName(AName) {}

// The type is tested first because lVal means something only for VT_I4. An ID of 0 (CHILDID_SELF)
// is the object, while 1 is already a child.
bool Win32NamedAccessible::IsSelf(const VARIANT& AChild) {
  return AChild.vt == VT_I4 && AChild.lVal == CHILDID_SELF;
}

HRESULT Win32NamedAccessible::QueryInterface(REFIID AIid, void** AObject) {
  if (AObject == nullptr) return E_POINTER;
  // IUnknown is a base three times over, so the cast has to name one path; going through
  // IAccessible each time keeps the object's COM identity stable.
  if (IsEqualIID(AIid, IID_IUnknown) || IsEqualIID(AIid, IID_IDispatch) ||
      IsEqualIID(AIid, IID_IAccessible)) {
    *AObject = static_cast<IAccessible*>(this);
  } else if (IsEqualIID(AIid, IID_IOleWindow) && FStandardWindow) {
    *AObject = static_cast<IOleWindow*>(this);
  } else if (IsEqualIID(AIid, IID_IEnumVARIANT) && FStandardChildren) {
    *AObject = static_cast<IEnumVARIANT*>(this);
  } else {
    *AObject = nullptr;
    // COM wants the out pointer null when the interface is refused.
    return E_NOINTERFACE;
  }
  // One count serves all three interfaces, whichever pointer was handed out.
  AddRef();
  return S_OK;
}

ULONG Win32NamedAccessible::AddRef() {
  return ++FReferences;
}

ULONG Win32NamedAccessible::Release() {
  // Kept in a local because the member is gone once the object deletes itself.
  const ULONG left = --FReferences;
  if (left == 0) delete this;
  return left;
}

HRESULT Win32NamedAccessible::GetTypeInfoCount(UINT* ACount) {
  return FStandard->GetTypeInfoCount(ACount);
}

HRESULT Win32NamedAccessible::GetTypeInfo(UINT AIndex, LCID ALocale, ITypeInfo** AInfo) {
  return FStandard->GetTypeInfo(AIndex, ALocale, AInfo);
}

// The IDs come from the same object that Invoke passes them to, so they match.
HRESULT Win32NamedAccessible::GetIDsOfNames(REFIID AIid, LPOLESTR* ANames, UINT ACount,
                                            LCID ALocale, DISPID* AIds) {
  return FStandard->GetIDsOfNames(AIid, ANames, ACount, ALocale, AIds);
}

HRESULT Win32NamedAccessible::Invoke(DISPID AId, REFIID AIid, LCID ALocale, WORD AFlags,
                                     DISPPARAMS* AParams, VARIANT* AResult, EXCEPINFO* AException,
                                     UINT* AArgError) {
  return FStandard->Invoke(AId, AIid, ALocale, AFlags, AParams, AResult, AException, AArgError);
}

HRESULT Win32NamedAccessible::get_accName(VARIANT AChild, BSTR* AName) {
  // Children keep the names the standard object gives them.
  if (!IsSelf(AChild)) return FStandard->get_accName(AChild, AName);
  if (AName == nullptr) return E_POINTER;
  *AName = Win32OleApi::SysAllocStringLen(Wide(FName), static_cast<UINT>(FName.size()));
  // The length is passed explicitly, so an empty name still yields a non-null BSTR and S_OK. Null
  // means no memory or no oleaut32, and both are reported as E_OUTOFMEMORY. The client frees the
  // string.
  return *AName != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT Win32NamedAccessible::get_accParent(IDispatch** AParent) {
  return FStandard->get_accParent(AParent);
}

HRESULT Win32NamedAccessible::get_accChildCount(LONG* ACount) {
  return FStandard->get_accChildCount(ACount);
}

// A child's object is passed on as it comes, without a wrapper of its own.
HRESULT Win32NamedAccessible::get_accChild(VARIANT AChild, IDispatch** AObject) {
  return FStandard->get_accChild(AChild, AObject);
}

HRESULT Win32NamedAccessible::get_accValue(VARIANT AChild, BSTR* AValue) {
  return FStandard->get_accValue(AChild, AValue);
}

HRESULT Win32NamedAccessible::get_accDescription(VARIANT AChild, BSTR* ADescription) {
  return FStandard->get_accDescription(AChild, ADescription);
}

HRESULT Win32NamedAccessible::get_accRole(VARIANT AChild, VARIANT* ARole) {
  return FStandard->get_accRole(AChild, ARole);
}

HRESULT Win32NamedAccessible::get_accState(VARIANT AChild, VARIANT* AState) {
  return FStandard->get_accState(AChild, AState);
}

HRESULT Win32NamedAccessible::get_accHelp(VARIANT AChild, BSTR* AHelp) {
  return FStandard->get_accHelp(AChild, AHelp);
}

HRESULT Win32NamedAccessible::get_accHelpTopic(BSTR* AHelpFile, VARIANT AChild, LONG* ATopic) {
  return FStandard->get_accHelpTopic(AHelpFile, AChild, ATopic);
}

HRESULT Win32NamedAccessible::get_accKeyboardShortcut(VARIANT AChild, BSTR* AShortcut) {
  return FStandard->get_accKeyboardShortcut(AChild, AShortcut);
}

// CHILDID_SELF in the answer is relative to the object asked, so the client takes it as this one
// and still gets the name from here.
HRESULT Win32NamedAccessible::get_accFocus(VARIANT* AChild) {
  return FStandard->get_accFocus(AChild);
}

HRESULT Win32NamedAccessible::get_accSelection(VARIANT* AChildren) {
  return FStandard->get_accSelection(AChildren);
}

HRESULT Win32NamedAccessible::get_accDefaultAction(VARIANT AChild, BSTR* AAction) {
  return FStandard->get_accDefaultAction(AChild, AAction);
}

HRESULT Win32NamedAccessible::accSelect(LONG AFlags, VARIANT AChild) {
  return FStandard->accSelect(AFlags, AChild);
}

HRESULT Win32NamedAccessible::accLocation(LONG* ALeft, LONG* ATop, LONG* AWidth, LONG* AHeight,
                                          VARIANT AChild) {
  return FStandard->accLocation(ALeft, ATop, AWidth, AHeight, AChild);
}

HRESULT Win32NamedAccessible::accNavigate(LONG ADirection, VARIANT AStart, VARIANT* AEnd) {
  return FStandard->accNavigate(ADirection, AStart, AEnd);
}

// Child IDs pass through unchanged, so one returned here can be given to get_accName, which sends
// it back to the object that issued it.
HRESULT Win32NamedAccessible::accHitTest(LONG AX, LONG AY, VARIANT* AChild) {
  return FStandard->accHitTest(AX, AY, AChild);
}

HRESULT Win32NamedAccessible::accDoDefaultAction(VARIANT AChild) {
  return FStandard->accDoDefaultAction(AChild);
}

// The name is the program's; what the standard object does with a new one (nothing, for the
// system's controls) is left to it.
HRESULT Win32NamedAccessible::put_accName(VARIANT AChild, BSTR AName) {
  return FStandard->put_accName(AChild, AName);
}

HRESULT Win32NamedAccessible::put_accValue(VARIANT AChild, BSTR AValue) {
  return FStandard->put_accValue(AChild, AValue);
}

HRESULT Win32NamedAccessible::GetWindow(HWND* AWindow) {
  return FStandardWindow->GetWindow(AWindow);
}

HRESULT Win32NamedAccessible::ContextSensitiveHelp(BOOL AEnterMode) {
  return FStandardWindow->ContextSensitiveHelp(AEnterMode);
}

// The position lives in the one enumerator fetched at construction, so everyone using this object
// shares it; Skip and Reset move it too. Clone gives a separate one.
HRESULT Win32NamedAccessible::Next(ULONG ACount, VARIANT* AItems, ULONG* AFetched) {
  return FStandardChildren->Next(ACount, AItems, AFetched);
}

HRESULT Win32NamedAccessible::Skip(ULONG ACount) {
  return FStandardChildren->Skip(ACount);
}

HRESULT Win32NamedAccessible::Reset() {
  return FStandardChildren->Reset();
}

// The copy is the standard object's: a new enumerator over the same children, no accessible
// object of its own.
HRESULT Win32NamedAccessible::Clone(IEnumVARIANT** AEnum) {
  return FStandardChildren->Clone(AEnum);
}

}  // namespace ui::win32

#pragma once

// A callback bound to an object: a member function together with the object it is called on.
// It is assigned when it has a target; calling an unassigned one is a programming error, so
// callers test it first. Copies share nothing but the two pointers; the object must outlive
// every call.

#include <utility>

template <class Signature>
class TMethod;

template <class R, class... Args>
class TMethod<R(Args...)> {
 public:
  TMethod() = default;

  // TMethod<void(int)>::Of<&TMyForm::Handler>(this)
  template <auto AMember, class C>
  static TMethod Of(C* AObject) {
    TMethod m;
    m.FData = AObject;
    m.FCode = [](void* AData, Args... AArgs) -> R {
      return (static_cast<C*>(AData)->*AMember)(std::forward<Args>(AArgs)...);
    };
    return m;
  }

  explicit operator bool() const { return FCode != nullptr; }
  // The same member function of the same object.
  bool operator==(const TMethod&) const = default;
  R operator()(Args... AArgs) const { return FCode(FData, std::forward<Args>(AArgs)...); }
  void* Data() const { return FData; }

 private:
  void* FData = nullptr;
  R (*FCode)(void*, Args...) = nullptr;
};

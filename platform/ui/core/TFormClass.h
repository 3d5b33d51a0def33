#pragma once

// What a form class lets its layout bind by name: the published controls (a name, the control's
// class, the field that receives it) and the published handlers (a name and a member function of
// the form). A layout that names anything else is an error, never a silent default.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "String.h"
#include "TObject.h"

class TForm;
class TControl;
class TButton;
class TEdit;
class TMemo;

enum class TControlClass { Button, Edit, Memo };

std::string_view ControlClassName(TControlClass AClass);  // "TButton", ...

struct TPublishedControl {
  std::string Name;
  TControlClass Class;
  void (*Bind)(TForm& AForm, TControl* AControl);
  String AccessibleName;  // empty: the toolkit's own (a button's caption)
};

struct TPublishedHandler {
  std::string Name;
  TNotifyEvent (*Make)(TForm& AForm);
};

class TFormClass {
 public:
  // AParent: the class whose layout this one's applies over, or nullptr.
  TFormClass(std::string AClassName, std::string AResourceName, const TFormClass* AParent)
      : FClassName(std::move(AClassName)),
        FResourceName(std::move(AResourceName)),
        FParent(AParent) {}

  // AAccessibleName: see TControl::SetAccessibleName.
  template <auto AField>
  TFormClass& Control(std::string AName, String AAccessibleName = {}) {
    using Form = MemberOwner<decltype(AField)>;
    using Control = std::remove_pointer_t<MemberType<decltype(AField)>>;
    FControls.push_back({std::move(AName), ClassOf<Control>(),
                         [](TForm& AForm, TControl* AControl) {
                           static_cast<Form&>(AForm).*AField = static_cast<Control*>(AControl);
                         },
                         std::move(AAccessibleName)});
    return *this;
  }

  template <auto AMethod>
  TFormClass& Handler(std::string AName) {
    using Form = MemberOwner<decltype(AMethod)>;
    FHandlers.push_back({std::move(AName), [](TForm& AForm) {
                           return TNotifyEvent::Of<AMethod>(&static_cast<Form&>(AForm));
                         }});
    return *this;
  }

  const std::string& ClassName() const { return FClassName; }
  const std::string& ResourceName() const { return FResourceName; }
  const TFormClass* Parent() const { return FParent; }
  // Looked up through the parents too; nullptr when the class chain publishes no such name.
  const TPublishedControl* FindControl(std::string_view AName) const;
  const TPublishedHandler* FindHandler(std::string_view AName) const;

 private:
  template <class M>
  struct MemberTraits;
  template <class C, class T>
  struct MemberTraits<T C::*> {
    using Owner = C;
    using Type = T;
  };
  template <class M>
  using MemberOwner = typename MemberTraits<M>::Owner;
  template <class M>
  using MemberType = typename MemberTraits<M>::Type;

  template <class C>
  static constexpr TControlClass ClassOf() {
    if constexpr (std::is_same_v<C, TButton>) {
      return TControlClass::Button;
    } else if constexpr (std::is_same_v<C, TEdit>) {
      return TControlClass::Edit;
    } else {
      static_assert(std::is_same_v<C, TMemo>, "only TButton, TEdit and TMemo can be published");
      return TControlClass::Memo;
    }
  }

  std::string FClassName;
  std::string FResourceName;
  const TFormClass* FParent;
  std::vector<TPublishedControl> FControls;
  std::vector<TPublishedHandler> FHandlers;
};

#pragma once

// A window built from its class's layouts.
//
// Life, in order (TForm::Create and TApplication::CreateForm do the first three):
//  1. construction: an empty window, not shown;
//  2. loading: the layouts of the class chain are applied root first (a derived layout inherits,
//     adds and replaces), controls are created and bound to the published fields, handlers to the
//     events; the tab order is set;
//  3. OnCreate, after the whole form is loaded;
//  4. destruction, through TFormPtr or the application: the window is hidden, OnDestroy runs
//     while every control still exists, then the controls go, then the window.
// Main thread only. A call posted with a form's Alive() token can tell that the form is gone.
//
// A form has a client size but no position: where its window first shows is the window system's
// choice (a layout's Left and Top are accepted and move nothing; see FormLoader.h).

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "NativeUi.h"
#include "TControl.h"
#include "TFormClass.h"
#include "TGraphics.h"
#include "TObject.h"

class TForm;

// The pass for what a form opens to the layout loader alone (naming the form, adding its
// controls): only LoadFormLayouts (FormLoader.h) can make one.
class TFormLoaderKey {
  TFormLoaderKey() = default;
  friend void LoadFormLayouts(TForm& AForm, const TFormClass& AClass,
                              const std::function<std::string_view(std::string_view)>& AResource);
};

struct TFormDeleter {
  void operator()(TForm* AForm) const;
};
template <class T>
using TFormPtr = std::unique_ptr<T, TFormDeleter>;

class TForm : public TObject {
 public:
  ~TForm() override;
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Builds a form of class T: construction, loading, OnCreate. ABeforeCreate, if given, runs
  // between loading and OnCreate (the application binds its global there).
  template <class T>
  static TFormPtr<T> Create(const std::function<void(T&)>& ABeforeCreate = {}) {
    TFormPtr<T> form(new T());
    form->Load(T::ClassInfo());
    if (ABeforeCreate) ABeforeCreate(*form);
    form->DoCreate();
    return form;
  }

  virtual const TFormClass& FormClass() const = 0;

  const String& Name() const { return FName; }
  String Caption() const { return FNative->Caption(); }
  void SetCaption(const String& AValue) { FNative->SetCaption(AValue); }
  int ClientWidth() const { return FClientWidth; }
  int ClientHeight() const { return FClientHeight; }
  void SetClientSize(int AWidth, int AHeight);
  TColor Color() const { return FColor; }
  void SetColor(TColor AValue);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& AValue);

  TNotifyEvent OnCreate() const { return FOnCreate; }
  void SetOnCreate(TNotifyEvent AValue) { FOnCreate = AValue; }
  TNotifyEvent OnDestroy() const { return FOnDestroy; }
  void SetOnDestroy(TNotifyEvent AValue) { FOnDestroy = AValue; }

  void Show() { FNative->Show(); }
  void Hide() { FNative->Hide(); }
  bool Visible() const { return FNative->Visible(); }
  // Asks the form to close, as the window's close button does.
  void Close();

  // The controls in creation order; FindControl looks one up by name.
  const std::vector<std::unique_ptr<TControl>>& Controls() const { return FControls; }
  TControl* FindControl(const String& AName) const;

  // Expires when the form is destroyed; queued calls that refer to the form check it.
  std::weak_ptr<const void> Alive() const { return FAlive; }

  ui::NativeForm& Native() const { return *FNative; }

  // The layout loader's alone (TFormLoaderKey).
  void SetName(TFormLoaderKey /*AKey*/, String AValue) { FName = std::move(AValue); }
  TControl* AddControl(TFormLoaderKey AKey, TControlClass AClass, const String& AName);
  // Hides and runs OnDestroy: the part of destruction that needs the derived form alive.
  void BeforeDestruction();

 protected:
  TForm();

 private:
  void Load(const TFormClass& AClass);
  void DoCreate();

  std::unique_ptr<ui::NativeForm> FNative;
  std::vector<std::unique_ptr<TControl>> FControls;  // destroyed before FNative
  std::shared_ptr<const void> FAlive;
  String FName;
  int FClientWidth = 0;
  int FClientHeight = 0;
  TColor FColor = clBtnFace;
  TFont FFont;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnDestroy;
  bool FDestroying = false;
};

#include "TForm.h"

#include <algorithm>

#include "FormLoader.h"
#include "TApplication.h"
#include "TButton.h"
#include "TEdit.h"
#include "TMemo.h"

void TFormDeleter::operator()(TForm* AForm) const {
  AForm->BeforeDestruction();
  delete AForm;
}

TForm::TForm() : FNative(Application->Native().CreateForm()), FAlive(std::make_shared<int>(0)) {
  FNative->SetOnCloseRequest([this] { Close(); });
  FNative->SetColor(FColor);
  FNative->SetFont(FFont);
}

TForm::~TForm() {
  // Expired first, so that a queued call checking Alive() already finds the form gone while its
  // controls are being destroyed.
  FAlive.reset();
  FControls.clear();  // children before their window
  FNative.reset();
}

void TForm::SetClientSize(int AWidth, int AHeight) {
  FClientWidth = AWidth;
  FClientHeight = AHeight;
  FNative->SetClientSize(AWidth, AHeight);
}

void TForm::SetColor(TColor AValue) {
  FColor = AValue;
  FNative->SetColor(AValue);
}

void TForm::SetFont(const TFont& AValue) {
  FFont = AValue;
  FNative->SetFont(AValue);
}

void TForm::Close() {
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();  // the tear-down hides and destroys the main form
  } else {
    Hide();
  }
}

TControl* TForm::FindControl(const String& AName) const {
  for (const auto& control : FControls) {
    if (control->Name() == AName) return control.get();
  }
  return nullptr;
}

TControl* TForm::AddControl(TFormLoaderKey /*AKey*/, TControlClass AClass, const String& AName) {
  std::unique_ptr<TControl> control;
  switch (AClass) {
    case TControlClass::Button:
      control = std::make_unique<TButton>(this, AName);
      break;
    case TControlClass::Edit:
      control = std::make_unique<TEdit>(this, AName);
      break;
    case TControlClass::Memo:
      control = std::make_unique<TMemo>(this, AName);
      break;
  }
  FControls.push_back(std::move(control));
  return FControls.back().get();
}

void TForm::Load(const TFormClass& AClass) {
  LoadFormLayouts(*this, AClass,
                  [](std::string_view AName) { return Application->Resource(AName); });
  std::vector<TControl*> ordered;
  for (const auto& control : FControls) {
    if (control->TabOrder() >= 0) ordered.push_back(control.get());
  }
  // Stable, so controls with equal orders keep their creation order: A 1, B 0, C 0 gives B, C, A.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](TControl* A, TControl* B) { return A->TabOrder() < B->TabOrder(); });
  std::vector<ui::NativeControl*> natives;
  for (TControl* control : ordered) natives.push_back(&control->Native());
  FNative->SetTabOrder(natives);
  FNative->SetIcon(Application->Icon());
}

void TForm::DoCreate() {
  if (FOnCreate) FOnCreate(this);
}

void TForm::BeforeDestruction() {
  // A second call does nothing, and the flag is set before the handler runs, so a nested call ends
  // here too.
  if (FDestroying) return;
  FDestroying = true;
  Hide();
  if (FOnDestroy) FOnDestroy(this);
}

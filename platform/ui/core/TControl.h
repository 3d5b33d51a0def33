#pragma once

#include <memory>

#include "NativeUi.h"
#include "String.h"
#include "TObject.h"

class TForm;

// A control on a form. The form owns its controls and destroys them before its window; a control
// keeps only a link to its form. Main thread only.
class TControl : public TObject {
 public:
  ~TControl() override;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  const String& Name() const { return FName; }
  TForm* Owner() const { return FOwner; }

  int Left() const { return FBounds.left; }
  int Top() const { return FBounds.top; }
  int Width() const { return FBounds.width; }
  int Height() const { return FBounds.height; }
  void SetLeft(int AValue);
  void SetTop(int AValue);
  void SetWidth(int AValue);
  void SetHeight(int AValue);
  // All four at once: the native control moves once.
  const ui::Bounds& Bounds() const { return FBounds; }
  void SetBounds(const ui::Bounds& AValue);

  // Tab order across the form's controls; the form applies it once it is loaded.
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int AValue) { FTabOrder = AValue; }

  bool Enabled() const { return FNative->Enabled(); }
  void SetEnabled(bool AValue) { FNative->SetEnabled(AValue); }
  bool Focused() const { return FNative->Focused(); }

  // What a screen reader calls the control, for one whose text does not say what it is (a text
  // box, a log); empty, the default: the toolkit's own, such as a button's caption. Its role
  // (text box, button) comes with its class; a form's own name is its caption.
  String AccessibleName() const { return FNative->AccessibleName(); }
  void SetAccessibleName(const String& AValue) { FNative->SetAccessibleName(AValue); }

  ui::NativeControl& Native() const { return *FNative; }

 protected:
  TControl(TForm* AOwner, String AName, ui::NativeControl* ANative);

 private:
  void ApplyBounds();

  TForm* FOwner;
  String FName;
  ui::NativeControl* FNative;  // owned by the derived control, which holds it in its own type
  ui::Bounds FBounds;
  int FTabOrder = -1;
};

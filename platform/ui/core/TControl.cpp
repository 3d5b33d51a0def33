/*
 * Keeps a control's place in FBounds and sends the whole rectangle to the native control on each
 * change.
 */
#include "TControl.h"

// Sends no bounds: FBounds reads as zeros until the first setter runs.
TControl::TControl(TForm* AOwner, String AName, ui::NativeControl* ANative)
    : FOwner(AOwner), FName(std::move(AName)), FNative(ANative) {}

TControl::~TControl() = default;

void TControl::SetLeft(int AValue) {
  FBounds.left = AValue;
  ApplyBounds();
}

void TControl::SetTop(int AValue) {
  FBounds.top = AValue;
  ApplyBounds();
}

void TControl::SetWidth(int AValue) {
  FBounds.width = AValue;
  ApplyBounds();
}

void TControl::SetHeight(int AValue) {
  FBounds.height = AValue;
  ApplyBounds();
}

void TControl::SetBounds(const ui::Bounds& AValue) {
  FBounds = AValue;
  ApplyBounds();
}

void TControl::ApplyBounds() {
  FNative->SetBounds(FBounds);
}

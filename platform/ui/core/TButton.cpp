#include "TButton.h"

#include "TForm.h"

namespace {

std::unique_ptr<ui::NativeControl> CreateNative(TForm* AOwner, TButton* AButton) {
  return AOwner->Native().CreateButton([AButton] { AButton->Click(); });
}

}  // namespace

TButton::TButton(TForm* AOwner, String AName)
    : TButton(AOwner, std::move(AName), CreateNative(AOwner, this)) {}

TButton::TButton(TForm* AOwner, String AName, std::unique_ptr<ui::NativeControl>&& ANative)
    : TControl(AOwner, std::move(AName), ANative.get()), FHandle(std::move(ANative)) {}

// The one check for every backend: a toolkit may report a press of a disabled button (Wine's
// BUTTON sends BN_CLICKED for BM_CLICK even while disabled; Windows' does not).
void TButton::Click() {
  if (Enabled() && FOnClick) FOnClick(this);
}

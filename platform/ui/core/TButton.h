#pragma once

#include "TControl.h"

class TButton : public TControl {
 public:
  TButton(TForm* AOwner, String AName);

  String Caption() const { return Native().Text(); }
  void SetCaption(const String& AValue) { Native().SetText(AValue); }

  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent AValue) { FOnClick = AValue; }

  // What a press does: runs OnClick, unless the button is disabled.
  void Click();

 private:
  TButton(TForm* AOwner, String AName, std::unique_ptr<ui::NativeControl>&& ANative);

  std::unique_ptr<ui::NativeControl> FHandle;
  TNotifyEvent FOnClick;
};

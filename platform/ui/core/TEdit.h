/*
 * A text box that keeps no copy of its text: reads and writes go straight to the native control.
 */
#pragma once

#include "TControl.h"

// A single-line text box.
class TEdit : public TControl {
 public:
  TEdit(TForm* AOwner, String AName);

  String Text() const { return Native().Text(); }
  void SetText(const String& AValue) { Native().SetText(AValue); }

 private:
  TEdit(TForm* AOwner, String AName, std::unique_ptr<ui::NativeControl>&& ANative);

  std::unique_ptr<ui::NativeControl> FHandle;
};

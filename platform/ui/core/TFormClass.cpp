#include "TFormClass.h"

std::string_view ControlClassName(TControlClass AClass) {
  switch (AClass) {
    case TControlClass::Button:
      return "TButton";
    case TControlClass::Edit:
      return "TEdit";
    case TControlClass::Memo:
      return "TMemo";
  }
  return "?";
}

const TPublishedControl* TFormClass::FindControl(std::string_view AName) const {
  for (const TFormClass* c = this; c != nullptr; c = c->FParent) {
    for (const TPublishedControl& control : c->FControls) {
      if (control.Name == AName) return &control;
    }
  }
  return nullptr;
}

const TPublishedHandler* TFormClass::FindHandler(std::string_view AName) const {
  for (const TFormClass* c = this; c != nullptr; c = c->FParent) {
    for (const TPublishedHandler& handler : c->FHandlers) {
      if (handler.Name == AName) return &handler;
    }
  }
  return nullptr;
}

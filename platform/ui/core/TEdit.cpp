/*
 * Creates the native edit first, so that TControl receives its pointer before FHandle takes
 * ownership.
 */
#include "TEdit.h"

#include "TForm.h"

TEdit::TEdit(TForm* AOwner, String AName)
    : TEdit(AOwner, std::move(AName), AOwner->Native().CreateEdit()) {}

TEdit::TEdit(TForm* AOwner, String AName, std::unique_ptr<ui::NativeControl>&& ANative)
    : TControl(AOwner, std::move(AName), ANative.get()), FHandle(std::move(ANative)) {}

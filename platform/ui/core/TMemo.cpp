/*
 * Passes line access through to the native memo, which holds the text, so TMemoLines keeps no
 * copy. Construction creates the native control before the base class needs its pointer.
 */
#include "TMemo.h"

#include "TForm.h"

int TMemoLines::Count() const {
  return FMemo.NativeMemo().LineCount();
}

String TMemoLines::operator[](int AIndex) const {
  return FMemo.NativeMemo().Line(AIndex);
}

void TMemoLines::Add(const String& AText) {
  FMemo.NativeMemo().AppendLine(AText);
}

void TMemoLines::Clear() {
  FMemo.NativeMemo().Clear();
}

TMemo::TMemo(TForm* AOwner, String AName)
    : TMemo(AOwner, std::move(AName), AOwner->Native().CreateMemo()) {}

TMemo::TMemo(TForm* AOwner, String AName, std::unique_ptr<ui::NativeMemo>&& ANative)
    : TControl(AOwner, std::move(AName), ANative.get()), FHandle(std::move(ANative)) {}

#pragma once

#include "TControl.h"

class TMemo;

// The lines of a memo, as the control itself counts them.
class TMemoLines {
 public:
  explicit TMemoLines(TMemo& AMemo) : FMemo(AMemo) {}
  // A final empty line after the last line break does not count; an empty memo counts 0.
  int Count() const;
  String operator[](int AIndex) const;
  // Puts AText in as the new last line, followed by a line break.
  void Add(const String& AText);
  void Clear();

 private:
  TMemo& FMemo;
};

// A multi-line text box the user may type into; word wrap on by default.
class TMemo : public TControl {
 public:
  TMemo(TForm* AOwner, String AName);

  TMemoLines* Lines() { return &FLines; }
  const TMemoLines* Lines() const { return &FLines; }
  void Clear() { FHandle->Clear(); }
  String Text() const { return FHandle->Text(); }

  ui::ScrollBars ScrollBars() const { return FHandle->ScrollBars(); }
  void SetScrollBars(ui::ScrollBars AValue) { FHandle->SetScrollBars(AValue); }
  bool WordWrap() const { return FHandle->WordWrap(); }
  void SetWordWrap(bool AValue) { FHandle->SetWordWrap(AValue); }
  bool ReadOnly() const { return FHandle->ReadOnly(); }
  void SetReadOnly(bool AValue) { FHandle->SetReadOnly(AValue); }

  ui::NativeMemo& NativeMemo() const { return *FHandle; }

 private:
  TMemo(TForm* AOwner, String AName, std::unique_ptr<ui::NativeMemo>&& ANative);

  std::unique_ptr<ui::NativeMemo> FHandle;
  TMemoLines FLines{*this};
};

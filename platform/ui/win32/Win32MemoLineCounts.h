#pragma once

#include <string_view>

namespace ui::win32 {

// What a memo's EDIT control holds, kept by the memo so that an append need not ask the control:
// under Wine, asking it where its last line starts and how long it is walks its line list, so
// those costs grew with the text. The text's length (in the control's units, CR LF two), its
// lines, and whether its last line is still open. Stale after text changed by anyone but the
// memo: counted again, once, when next needed.
class Win32MemoLineCounts {
 public:
  // The lines of AText (its breaks CR LF, or any break a memo counts) as a memo counts them.
  static int LinesOf(std::u16string_view AText);

  bool Stale() const { return FStale; }
  void MarkStale() { FStale = true; }
  // The control's whole text is now AText.
  void Recount(std::u16string_view AText);
  // AInsert went in at the end.
  void Appended(std::u16string_view AInsert);

  int Length() const { return FLength; }
  int Lines() const { return FLines; }
  bool EndsOpen() const { return FEndsOpen; }  // the last line has no line break yet

 private:
  int FLength = 0;
  int FLines = 0;
  bool FEndsOpen = false;
  bool FStale = false;
};

}  // namespace ui::win32

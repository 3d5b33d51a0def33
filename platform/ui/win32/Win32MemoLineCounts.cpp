#include "Win32MemoLineCounts.h"

#include <cstddef>

#include "MemoText.h"

namespace ui::win32 {

namespace {

// Whether the last line of AText has no line break yet.
bool LastLineOpen(std::u16string_view AText) {
  return !AText.empty() && LineBreakAt(AText, AText.size() - 1) == 0;
}

// The lines text adds after text whose last line is still open (AOpen), which it finishes: one per
// line break, and one for what follows the last break.
int LinesIn(std::u16string_view AText, bool AOpen) {
  int breaks = 0;
  for (std::size_t i = 0; i < AText.size();) {
    const std::size_t length = LineBreakAt(AText, i);
    breaks += length > 0 ? 1 : 0;
    i += length > 0 ? length : 1;
  }
  return breaks + (LastLineOpen(AText) ? 1 : 0) - (AOpen && breaks > 0 ? 1 : 0);
}

}  // namespace

int Win32MemoLineCounts::LinesOf(std::u16string_view AText) {
  return LinesIn(AText, false);
}

void Win32MemoLineCounts::Recount(std::u16string_view AText) {
  FLength = static_cast<int>(AText.size());
  FEndsOpen = LastLineOpen(AText);
  FLines = LinesIn(AText, false);
  FStale = false;
}

void Win32MemoLineCounts::Appended(std::u16string_view AInsert) {
  FLength += static_cast<int>(AInsert.size());
  FLines += LinesIn(AInsert, FEndsOpen);
  FEndsOpen = LastLineOpen(AInsert) || (FEndsOpen && AInsert.empty());
}

}  // namespace ui::win32

#include "Win32MemoWrap.h"

#include "MemoText.h"
#include "Win32Memo.h"

namespace ui::win32 {

void Win32MemoWrap::SetWordWrap(bool AValue, std::u16string_view AText) {
  FWordWrap = AValue;
  if (AValue) FLongLines = HoldsLongLine(AText);
}

void Win32MemoWrap::TextReplaced(std::u16string_view AText) {
  const bool longLines = HoldsLongLine(AText);
  if (FWordWrap && longLines != FLongLines) {
    FLongLines = longLines;
    FMemo.ApplyCreationStyle();
  }
}

bool Win32MemoWrap::StopWrappingFor(std::u16string_view AInsert) {
  if (!Wraps() || !HoldsLongLine(AInsert)) return false;
  FLongLines = true;
  FMemo.ApplyCreationStyle();
  return true;
}

void Win32MemoWrap::CheckLongLines() {
  const bool longLines = HoldsLongLine(FMemo.Contents());
  FRewrapWaits = false;
  if (longLines == FLongLines) return;
  // A window made again has no undo record: while the edit that took the last long line away can
  // still be taken back, the window stays as it is. The next append, which empties the record
  // (an append cannot be undone), looks again.
  if (!longLines && FMemo.CallEdit(EM_CANUNDO, 0, 0) != 0) {
    FRewrapWaits = true;
    return;
  }
  FLongLines = longLines;
  FMemo.ApplyCreationStyle();
}

void Win32MemoWrap::PostCheck() {
  if (FWordWrap && !FCheckPosted) {
    FCheckPosted = PostMessageW(FMemo.Handle(), kCheckMessage, 0, 0) != 0;
  }
}

void Win32MemoWrap::CheckArrived() {
  FCheckPosted = false;
  CallFromEventLoop("the log's long lines", [this] { CheckLongLines(); });
}

void Win32MemoWrap::Appended() {
  // Wrapping again waited for the user's undo, which the append has emptied.
  if (FRewrapWaits && FMemo.CallEdit(EM_CANUNDO, 0, 0) == 0) PostCheck();
}

}  // namespace ui::win32

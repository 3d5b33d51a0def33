#include "Win32MemoAppends.h"

#include <utility>

#include "Win32Memo.h"

namespace ui::win32 {

void Win32MemoAppends::Add(const String& AInsert, bool AWait) {
  FWaiting += AInsert;
  if (!AWait) PutIn();
}

void Win32MemoAppends::PutIn() {
  if (FWaiting.empty()) return;
  // Taken first: the control's own messages to its window come back to the memo, which puts in
  // what waits before anything else.
  const String insert = std::exchange(FWaiting, String());
  // At the end, without rewriting the rest; no undo record, so the log does not grow one. The
  // caret stays at the end from one append to the next unless the user moved it. The counts
  // hold the waiting lines already.
  DWORD start = 0;
  DWORD end = 0;
  FMemo.CallEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const auto length = static_cast<DWORD>(FMemo.FCounts.Length() - static_cast<int>(insert.size()));
  const bool own = FMemo.FOwnChange;
  FMemo.FOwnChange = true;
  if (start != length || end != length) FMemo.CallEdit(EM_SETSEL, length, length);
  FMemo.CallEdit(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Wide(insert)));
  FMemo.FOwnChange = own;
  FMemo.FWrap.Appended();
}

}  // namespace ui::win32

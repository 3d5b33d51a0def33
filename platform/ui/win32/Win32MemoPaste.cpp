#include "Win32MemoPaste.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <utility>

#include "MemoText.h"
#include "Win32Memo.h"
#include "Win32MemoRedraw.h"
#include "Win32MemoWrap.h"

namespace ui::win32 {

namespace {

// A paste goes in in pieces of whole lines, from the message loop, one slice of its time at each
// tick of the paste's timer. A piece costs the control time that grows with the piece and time
// that grows with all the text it holds (it copies its buffer, and walks its rows where it wraps),
// so the pieces grow and shrink with what they cost: the first has kMinPiece units, and the next
// one twice as many while a piece takes less than a slice, half as many (down to kMinPiece) while
// it takes more than four. One line may be longer: a line is never split.
constexpr std::chrono::milliseconds kPasteSlice{40};
constexpr std::size_t kMinPiece = 16 * 1024;
constexpr std::size_t kMaxPiece = 1024 * 1024;
constexpr std::uint32_t kPasteTickMs = USER_TIMER_MINIMUM;

// The clipboard's text, up to its first NUL, as the control would paste it; none when the
// clipboard holds no text or cannot be opened.
std::optional<String> ClipboardText(HWND AOwner) {
  std::optional<String> text;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(AOwner)) return text;
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = FromWide(chars, wcsnlen(chars, GlobalSize(data) / sizeof(wchar_t)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// The length of the piece of AText (its line breaks CR LF) that starts at AFrom: its whole lines
// up to AUnits units, or the one line that starts there if that is longer.
std::size_t PieceLength(std::u16string_view AText, std::size_t AFrom, std::size_t AUnits) {
  if (AText.size() - AFrom <= AUnits) return AText.size() - AFrom;
  const std::size_t last = AText.rfind(u'\n', AFrom + AUnits - 1);
  if (last != std::u16string_view::npos && last >= AFrom) return last + 1 - AFrom;
  const std::size_t next = AText.find(u'\n', AFrom + AUnits);
  return (next == std::u16string_view::npos ? AText.size() : next + 1) - AFrom;
}

// What reads or changes the memo's text or selection but the user's keys and clicks (which wait
// for the paste: Win32MemoHeldInput), and so must find a paste on its way in already: another
// program's messages, the memo's own callers, an input method's composition (read from the input
// method as it is now).
bool TouchesText(UINT AMessage) {
  switch (AMessage) {
    case WM_IME_COMPOSITION:
    case WM_SETTEXT:
    case WM_CUT:
    case WM_COPY:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case EM_REPLACESEL:
    case EM_SETSEL:
    case EM_SETHANDLE:
    case EM_GETHANDLE:
      return true;
    default:
      return false;
  }
}

}  // namespace

Win32MemoPaste::Win32MemoPaste(Win32Memo& AMemo, Win32MemoWrap& AWrap, Win32MemoRedraw& ARedraw,
                               Win32Application& AApplication)
    : FMemo(AMemo), FWrap(AWrap), FRedraw(ARedraw), FTimer(AApplication, [this] {
        CallFromEventLoop("a paste into the log", [this] { PasteSome(); });
      }) {}

std::optional<LRESULT> Win32MemoPaste::Intercept(HWND AWindow, UINT AMessage, WPARAM AWParam,
                                                 LPARAM ALParam) {
  if (!FPaste) return std::nullopt;
  // Whatever reads the text (a screen reader, another program) sees a paste on its way whole,
  // without waiting for the rest to go in; the memo's own reads ask the control itself.
  if (!FMemo.OwnChange() && AMessage == WM_GETTEXTLENGTH) {
    return static_cast<LRESULT>(FMemo.ContentsLength());
  }
  if (!FMemo.OwnChange() && AMessage == WM_GETTEXT) {
    const String text = FMemo.Contents();
    if (AWParam == 0 || ALParam == 0) return 0;
    const std::size_t copied = std::min<std::size_t>(text.size(), AWParam - 1);
    auto* buffer = reinterpret_cast<wchar_t*>(ALParam);
    std::copy_n(text.begin(), copied, buffer);
    buffer[copied] = L'\0';
    return static_cast<LRESULT>(copied);
  }
  if (FHeld.Holds(AMessage, AWParam)) {
    FHeld.Hold(AMessage, AWParam, ALParam);
    return 0;
  }
  if (TouchesText(AMessage)) {
    CallFromEventLoop("a paste into the log", [this] { Finish(); });
    // A paste that waited for the window without word wrap made it again.
    if (AWindow != FMemo.Handle()) return SendMessageW(FMemo.Handle(), AMessage, AWParam, ALParam);
  }
  return std::nullopt;
}

String Win32MemoPaste::Contents(String AControlText) const {
  if (!FPaste) return AControlText;
  const std::size_t end = std::min<std::size_t>(FPaste->end, AControlText.size());
  const std::size_t start = std::min<std::size_t>(FPaste->start, end);
  return AControlText.replace(start, end - start, FPaste->text, FPaste->done);
}

std::size_t Win32MemoPaste::ContentsLength(std::size_t AControlLength) const {
  if (!FPaste) return AControlLength;
  const std::size_t end = std::min<std::size_t>(FPaste->end, AControlLength);
  const std::size_t start = std::min<std::size_t>(FPaste->start, end);
  return AControlLength - (end - start) + (FPaste->text.size() - FPaste->done);
}

std::size_t Win32MemoPaste::EndInContents(const String& AControlText) const {
  if (!FPaste) return AControlText.size();
  const std::size_t end = std::min<std::size_t>(FPaste->end, AControlText.size());
  const std::size_t start = std::min<std::size_t>(FPaste->start, end);
  return start + (FPaste->text.size() - FPaste->done);
}

void Win32MemoPaste::Begin() {
  std::optional<String> text = ClipboardText(FMemo.Handle());
  if (!text) return;  // nothing to paste: the selection stays, as the control leaves it
  String input = MemoInput(*text, u"\r\n");
  // A paste on its way is not the selection yet: the next one goes in after it.
  if (!FMemo.UserEditFits(input, FPaste.has_value())) return;
  if (FPaste) {
    FPaste->text += input;
    return;
  }
  DWORD start = 0;
  DWORD end = 0;
  FMemo.CallEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool longLine = HoldsLongLine(input);
  FPaste = Paste{std::move(input), 0, start, end, true, kMinPiece};
  if (longLine && FWrap.Wraps()) {
    FStartPosted = PostMessageW(FMemo.Handle(), kStartMessage, 0, 0) != 0;
    // A queue too full to take the message: the timer starts it, after what waits there.
    if (!FStartPosted) FTimer.Start(kPasteTickMs);
    return;
  }
  PasteSome();
}

void Win32MemoPaste::StartArrived() {
  if (!FStartPosted) return;
  CallFromEventLoop("a paste into the log", [this] {
    Prepare();
    PasteSome();
  });
}

// Before the first piece, so that the control's undo record holds the whole paste.
void Win32MemoPaste::Prepare() {
  FStartPosted = false;
  if (FPaste && FPaste->done == 0) FWrap.StopWrappingFor(FPaste->text);
}

void Win32MemoPaste::PasteSome() {
  const auto until = std::chrono::steady_clock::now() + kPasteSlice;
  while (FPaste) {
    PastePiece();
    if (std::chrono::steady_clock::now() >= until) break;
  }
  if (FPaste) {
    FTimer.Start(kPasteTickMs);
  } else {
    FTimer.Stop();
  }
}

void Win32MemoPaste::PastePiece() {
  Paste& paste = *FPaste;
  const auto begun = std::chrono::steady_clock::now();
  const String piece =
      paste.text.substr(paste.done, PieceLength(paste.text, paste.done, paste.piece));
  // A long line pasted after the paste began: the window is made again only from the timer's
  // tick or a message of its own, never inside one of the control's handlers.
  FWrap.StopWrappingFor(piece);
  // Not for a paste that goes in whole, as the control's own does: the caret moved on a window
  // brought back on screen lays its line out again, seconds for a line of millions of characters.
  if (piece.size() < paste.text.size() - paste.done) FRedraw.Hold();
  // Each piece after the first goes where the one before it ended, so the control's undo record
  // grows to hold them all, as for its own paste.
  FMemo.CallEdit(EM_SETSEL, paste.start, paste.end);
  FMemo.ReplaceSelection(piece, paste.undoable);
  paste.done += piece.size();
  FMemo.CallEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&paste.start),
                 reinterpret_cast<LPARAM>(&paste.end));
  const auto took = std::chrono::steady_clock::now() - begun;
  if (took < kPasteSlice) {
    paste.piece = std::min(paste.piece * 2, kMaxPiece);
  } else if (took > kPasteSlice * 4) {
    paste.piece = std::max(paste.piece / 2, kMinPiece);
  }
  if (paste.done < paste.text.size()) return;
  FPaste.reset();
  // The lines at either end of the paste joined those around it: looked at as after an edit.
  FWrap.PostCheck();
  // Until a paste among them is on its way in turn.
  while (!FPaste && FHeld.HandOverNext(FMemo.Handle())) {
  }
}

void Win32MemoPaste::Finish() {
  if (FStartPosted) Prepare();
  while (FPaste) PastePiece();
  FTimer.Stop();
}

void Win32MemoPaste::Drop() {
  DropRest();
  // The user's input that waited came before what drops the paste: handled first, and a paste it
  // asks for goes with the text it was to go into.
  while (FHeld.HandOverNext(FMemo.Handle())) DropRest();
}

void Win32MemoPaste::DropRest() {
  FPaste.reset();
  FStartPosted = false;
  FTimer.Stop();
}

void Win32MemoPaste::WindowRecreated() {
  if (FPaste && FPaste->done > 0) FPaste->undoable = false;  // the new window has no undo record
  if (FStartPosted) FStartPosted = PostMessageW(FMemo.Handle(), kStartMessage, 0, 0) != 0;
}

}  // namespace ui::win32

#include "Win32Memo.h"

#include <algorithm>
#include <cwchar>
#include <string>

#include "MemoText.h"
#include "Win32Application.h"
#include "Win32Form.h"

namespace ui::win32 {

namespace {

// ES_AUTOVSCROLL: without it a multi-line EDIT refuses text beyond the lines it can show.
constexpr DWORD kMemoStyle = ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_TABSTOP;
constexpr DWORD kCreationBits = ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL;

// Whether a character the control gets as WM_CHAR goes into its text: what Wine's EDIT and
// Windows' put in (a line break for Return), not the control characters of its shortcuts.
bool TypesText(WPARAM AChar) {
  return AChar == u'\r' || AChar == u'\n' || AChar == u'\t' || (AChar >= 0x20 && AChar != 0x7F);
}

bool IsOwnMark(WPARAM AChar) {
  return AChar == 0xFDD0 || AChar == 0xFDD1;
}

// What may change the text from outside the memo (EN_CHANGE does not come for all of them).
bool MayChangeText(UINT AMessage) {
  switch (AMessage) {
    case WM_SETTEXT:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case EM_SETHANDLE:
    case WM_CHAR:
    case WM_KEYDOWN:
    case EM_REPLACESEL:
      return true;
    default:
      return false;
  }
}

bool Writable(HWND AWindow) {
  return (GetWindowLongPtrW(AWindow, GWL_STYLE) & ES_READONLY) == 0;
}

}  // namespace

Win32Memo::Win32Memo(Win32Form& AForm)
    : Win32Control(AForm, L"EDIT", kMemoStyle, WS_EX_CLIENTEDGE),
      FAppends(*this),
      FRedraw(*this, AForm.Application().HeldRedraws()),
      FWrap(*this),
      FPaste(*this, FWrap, FRedraw, AForm.Application()) {
  PrepareWindow(Handle());
}

Win32Memo::~Win32Memo() = default;

void Win32Memo::PrepareWindow(HWND AWindow) {
  // 0: the largest text the control can hold. The default (30,000 characters under Wine) would
  // silently stop the log after a few thousand lines.
  SendMessageW(AWindow, EM_SETLIMITTEXT, 0, 0);
}

LRESULT Win32Memo::HandleMessage(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  if (AWindow != Handle()) {  // the window being replaced
    return Win32Control::HandleMessage(AWindow, AMessage, AWParam, ALParam);
  }
  // Whatever comes to the window finds the lines appended before it in the control.
  PutAppendedIn();
  if (const auto answer = FPaste.Intercept(AWindow, AMessage, AWParam, ALParam)) return *answer;
  if (MayChangeText(AMessage)) FCounts.MarkStale();
  switch (AMessage) {
    case Win32MemoWrap::kCheckMessage:
      FWrap.CheckArrived();
      return 0;
    case Win32MemoPaste::kStartMessage:
      FPaste.StartArrived();
      return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
      return CharTyped(AWindow, AMessage, AWParam, ALParam);
    case WM_KEYDOWN:
      return KeyPressed(AWindow, AMessage, AWParam, ALParam);
    case WM_PASTE:
      return PasteAsked(AWindow, AMessage, AWParam, ALParam);
    case EM_REPLACESEL:
      return SelectionReplaced(AWindow, AMessage, AWParam, ALParam);
    default:
      return Win32Control::HandleMessage(AWindow, AMessage, AWParam, ALParam);
  }
}

LRESULT Win32Memo::CharTyped(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  const bool writable = Writable(AWindow);
  // Ctrl+V: pasted here, where the text is looked at first.
  if (AMessage == WM_CHAR && AWParam == 0x16 && writable) {
    return SendMessageW(AWindow, WM_PASTE, 0, 0);
  }
  if (writable && TypesText(AWParam)) {
    const String typed = AWParam == u'\r' || AWParam == u'\n'
                             ? String(u"\r\n")
                             : String(1, static_cast<char16_t>(AWParam));
    if (!UserEditFits(typed, false)) return 0;
    // Typed as they would be appended.
    if (IsOwnMark(AWParam)) return Win32Control::HandleMessage(AWindow, AMessage, 0xFFFD, ALParam);
  }
  return Win32Control::HandleMessage(AWindow, AMessage, AWParam, ALParam);
}

LRESULT Win32Memo::KeyPressed(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  // Shift+Insert, with Ctrl or without: the control itself would paste it, without WM_PASTE.
  if (AWParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && Writable(AWindow)) {
    return SendMessageW(AWindow, WM_PASTE, 0, 0);
  }
  return Win32Control::HandleMessage(AWindow, AMessage, AWParam, ALParam);
}

LRESULT Win32Memo::PasteAsked(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  if (!Writable(AWindow)) {  // the control ignores it
    return Win32Control::HandleMessage(AWindow, AMessage, AWParam, ALParam);
  }
  CallFromEventLoop("a paste into the log", [this] { FPaste.Begin(); });
  return 0;
}

LRESULT Win32Memo::SelectionReplaced(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  if (ALParam != 0) {
    // From outside the memo (its own go to the control directly): the user's edit, as the memo
    // takes text in.
    const auto* chars = reinterpret_cast<const wchar_t*>(ALParam);
    const String given = FromWide(chars, wcslen(chars));
    const String input = MemoInput(given, u"\r\n");
    if (!UserEditFits(input, false)) return 0;
    DWORD start = 0;
    DWORD end = 0;
    CallEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    if (FWrap.StopWrappingFor(input)) {
      CallEdit(EM_SETSEL, start, end);
      return SendMessageW(Handle(), AMessage, AWParam, reinterpret_cast<LPARAM>(Wide(input)));
    }
    if (input != given) {
      return Win32Control::HandleMessage(AWindow, AMessage, AWParam,
                                         reinterpret_cast<LPARAM>(Wide(input)));
    }
  }
  return Win32Control::HandleMessage(AWindow, AMessage, AWParam, ALParam);
}

LRESULT Win32Memo::CallEdit(UINT AMessage, WPARAM AWParam, LPARAM ALParam) const {
  return CallClassProc(Handle(), AMessage, AWParam, ALParam);
}

void Win32Memo::ReplaceSelection(const String& AText, bool AUndoable) {
  FOwnChange = true;
  CallEdit(EM_REPLACESEL, AUndoable ? TRUE : FALSE, reinterpret_cast<LPARAM>(Wide(AText)));
  FOwnChange = false;
  FCounts.MarkStale();
}

void Win32Memo::HandleCommand(WORD ACode) {
  if (ACode != EN_CHANGE || FOwnChange) return;
  FCounts.MarkStale();
  FWrap.PostCheck();
}

String Win32Memo::ControlText() const {
  PutAppendedIn();
  const auto length = CallEdit(WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return String();
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const auto copied = CallEdit(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return FromWide(buffer.data(), static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
}

String Win32Memo::Contents() const {
  return FPaste.Contents(ControlText());
}

std::size_t Win32Memo::ContentsLength() const {
  PutAppendedIn();
  return FPaste.ContentsLength(
      static_cast<std::size_t>(std::max<LRESULT>(CallEdit(WM_GETTEXTLENGTH, 0, 0), 0)));
}

bool Win32Memo::UserEditFits(std::u16string_view AInsert, bool AAfterPaste) {
  const String control = ControlText();
  const String text = FPaste.Contents(control);
  std::size_t from = 0;
  std::size_t to = 0;
  if (AAfterPaste) {
    from = to = FPaste.EndInContents(control);
  } else {
    DWORD start = 0;
    DWORD end = 0;
    CallEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    to = std::min<std::size_t>(end, text.size());
    from = std::min<std::size_t>(start, to);
  }
  const std::u16string_view contents(text);
  if (MemoEditFits(TMemoEdit{.Length = MemoUnits(text),
                             .Before = contents.substr(0, from),
                             .Removed = contents.substr(from, to - from),
                             .Inserted = AInsert,
                             .After = contents.substr(to)})) {
    return true;
  }
  ++FRefusals;
  MessageBeep(MB_OK);
  return false;
}

const Win32MemoLineCounts& Win32Memo::CurrentCounts() const {
  if (FCounts.Stale()) FCounts.Recount(ControlText());
  return FCounts;
}

void Win32Memo::SetText(const String& AText) {
  FPaste.Drop();  // replaced with the rest of the text
  FAppends.Drop();
  const String text = MemoInput(AText, u"\r\n");
  FOwnChange = true;
  SetWindowTextW(Handle(), L"");  // so a window made again for the new wrap copies nothing
  FWrap.TextReplaced(text);
  SetWindowTextW(Handle(), Wide(text));
  FOwnChange = false;
  FCounts.Recount(text);
}

String Win32Memo::Text() const {
  return FromControlBreaks(Contents());
}

int Win32Memo::LineCount() const {
  if (FPaste.Pending()) return Win32MemoLineCounts::LinesOf(Contents());
  return CurrentCounts().Lines();
}

String Win32Memo::Line(int AIndex) const {
  CheckLineIndex(AIndex, LineCount());
  const String text = Contents();
  std::size_t start = 0;
  for (int line = 0;; ++line) {
    std::size_t end = start;
    while (end < text.size() && LineBreakAt(text, end) == 0) ++end;
    // The count was read from this text, so the last line ends at its end.
    if (line == AIndex || end == text.size()) return text.substr(start, end - start);
    start = end + LineBreakAt(text, end);
  }
}

void Win32Memo::AppendLine(const String& AText) {
  FPaste.Finish();
  const String insert = AppendedLine(AText, CurrentCounts().EndsOpen(), u"\r\n");
  FWrap.StopWrappingFor(insert);
  FRedraw.Hold();
  FCounts.Appended(insert);
  // Held off screen, the loop brings it back later: the burst's lines go in together then.
  FAppends.Add(insert, FRedraw.Held());
}

void Win32Memo::PutAppendedIn() const {
  FAppends.PutIn();
}

void Win32Memo::Clear() {
  SetText(String());
}

void Win32Memo::SetScrollBars(ui::ScrollBars AValue) {
  FPaste.Finish();
  FScrollBars = AValue;
  ApplyCreationStyle();
}

void Win32Memo::SetWordWrap(bool AValue) {
  FPaste.Finish();
  FWrap.SetWordWrap(AValue, AValue ? ControlText() : String());
  ApplyCreationStyle();
}

void Win32Memo::SetReadOnly(bool AValue) {
  SendMessageW(Handle(), EM_SETREADONLY, AValue ? TRUE : FALSE, 0);
}

// EM_SETREADONLY keeps ES_READONLY in the window's style, which a recreated window inherits.
bool Win32Memo::ReadOnly() const {
  return (GetWindowLongPtrW(Handle(), GWL_STYLE) & ES_READONLY) != 0;
}

void Win32Memo::ApplyCreationStyle() {
  DWORD wanted = FWrap.Wraps() ? 0 : ES_AUTOHSCROLL;
  if (FScrollBars == ui::ScrollBars::Vertical || FScrollBars == ui::ScrollBars::Both) {
    wanted |= WS_VSCROLL;
  }
  if (FScrollBars == ui::ScrollBars::Horizontal || FScrollBars == ui::ScrollBars::Both) {
    wanted |= WS_HSCROLL;
  }
  FRedraw.Resume();  // the held state hides the window, which a new one would inherit
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE));
  if ((style & kCreationBits) == wanted) return;
  const bool own = FOwnChange;
  FOwnChange = true;
  Recreate((style & ~kCreationBits) | wanted,
           static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
  FOwnChange = own;
  FCounts.MarkStale();  // the text is the same; the new window's caret is not
  FWrap.WindowRecreated();
  FPaste.WindowRecreated();
}

}  // namespace ui::win32

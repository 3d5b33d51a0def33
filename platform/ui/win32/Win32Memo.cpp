#include "Win32Memo.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <utility>

#include "Win32Application.h"
#include "Win32Form.h"

namespace ui::win32 {

namespace {

// ES_AUTOVSCROLL: without it a multi-line EDIT refuses text beyond the lines it can show.
constexpr DWORD kMemoStyle = ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_TABSTOP;
constexpr DWORD kCreationBits = ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL;
// Posted to the memo's own window: look for long lines once the user's edit is over.
constexpr UINT kCheckLongLines = WM_APP + 1;
// Posted to the memo's own window: a paste that waits for the window without word wrap.
constexpr UINT kPasteStart = WM_APP + 2;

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

// What the user or another program does that reads or changes the memo's text or selection, and
// so must find a paste on its way in already. Not a modifier key on its own, nor a system key but
// Alt+Backspace (undo): Alt+F4 closes the window at once.
bool TouchesText(UINT AMessage, WPARAM AWParam) {
  switch (AMessage) {
    case WM_KEYDOWN:
      switch (AWParam) {
        case VK_SHIFT:
        case VK_CONTROL:
        case VK_MENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_CAPITAL:
        case VK_NUMLOCK:
        case VK_SCROLL:
          return false;
        default:
          return true;
      }
    case WM_SYSKEYDOWN:
      return AWParam == VK_BACK;
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:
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

// The length of AText as the memo's Text gives it: each CR LF one unit.
std::size_t MemoUnits(std::u16string_view AText) {
  std::size_t pairs = 0;
  for (std::size_t i = 0; i + 1 < AText.size(); ++i) {
    if (AText[i] == u'\r' && AText[i + 1] == u'\n') ++pairs;
  }
  return AText.size() - pairs;
}

// Whether a character the control gets as WM_CHAR goes into its text: what Wine's EDIT and
// Windows' put in (a line break for Return), not the control characters of its shortcuts.
bool TypesText(WPARAM AChar) {
  return AChar == u'\r' || AChar == u'\n' || AChar == u'\t' || (AChar >= 0x20 && AChar != 0x7F);
}

bool IsOwnMark(WPARAM AChar) {
  return AChar == 0xFDD0 || AChar == 0xFDD1;
}

// Whether the last line of AText has no line break yet.
bool EndsOpen(std::u16string_view AText) {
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
  return breaks + (EndsOpen(AText) ? 1 : 0) - (AOpen && breaks > 0 ? 1 : 0);
}

}  // namespace

Win32Memo::Win32Memo(Win32Form& AForm)
    : Win32Control(AForm, L"EDIT", kMemoStyle, WS_EX_CLIENTEDGE),
      FPasteTimer(AForm.Application(),
                  [this] { CallFromEventLoop("a paste into the log", [this] { PasteSome(); }); }) {
  PrepareWindow(Handle());
}

// The window outlives this part of the object (Win32Control destroys it): only the application
// may still know this part.
Win32Memo::~Win32Memo() {
  Form().Application().ForgetMemo(this);
}

void Win32Memo::PrepareWindow(HWND AWindow) {
  // 0: the largest text the control can hold. The default (30,000 characters under Wine) would
  // silently stop the log after a few thousand lines.
  SendMessageW(AWindow, EM_SETLIMITTEXT, 0, 0);
}

LRESULT Win32Memo::HandleMessage(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  const auto passOn = [&] {
    return Win32Control::HandleMessage(AWindow, AMessage, AWParam, ALParam);
  };
  if (AWindow != Handle()) return passOn();  // the window being replaced
  // Whatever comes to the window finds the lines appended before it in the control.
  PutAppendedIn();
  // Whatever reads the text (a screen reader, another program) sees a paste on its way whole,
  // without waiting for the rest to go in; the memo's own reads ask the control itself.
  if (FPaste && !FOwnChange && AMessage == WM_GETTEXTLENGTH) {
    return static_cast<LRESULT>(ContentsLength());
  }
  if (FPaste && !FOwnChange && AMessage == WM_GETTEXT) {
    const String text = Contents();
    if (AWParam == 0 || ALParam == 0) return 0;
    const std::size_t copied = std::min<std::size_t>(text.size(), AWParam - 1);
    auto* buffer = reinterpret_cast<wchar_t*>(ALParam);
    std::copy_n(text.begin(), copied, buffer);
    buffer[copied] = L'\0';
    return static_cast<LRESULT>(copied);
  }
  if (FPaste && TouchesText(AMessage, AWParam)) {
    CallFromEventLoop("a paste into the log", [this] { FinishPaste(); });
    // A paste that waited for the window without word wrap made it again.
    if (AWindow != Handle()) return SendMessageW(Handle(), AMessage, AWParam, ALParam);
  }
  const bool writable = (GetWindowLongPtrW(AWindow, GWL_STYLE) & ES_READONLY) == 0;
  switch (AMessage) {
    // What may change the text from outside the memo (EN_CHANGE does not come for all of them).
    case WM_SETTEXT:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_UNDO:
    case WM_IME_CHAR:
    case WM_IME_COMPOSITION:
    case EM_SETHANDLE:
      FStale = true;
      break;
    default:
      break;
  }
  switch (AMessage) {
    case kCheckLongLines:
      FCheckPosted = false;
      CallFromEventLoop("the log's long lines", [this] { CheckLongLines(); });
      return 0;
    case kPasteStart:
      if (FPasteStartPosted) {
        CallFromEventLoop("a paste into the log", [this] {
          PrepareForPaste();
          PasteSome();
        });
      }
      return 0;
    case WM_CHAR:
    case WM_IME_CHAR:
      FStale = true;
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
        if (IsOwnMark(AWParam))
          return Win32Control::HandleMessage(AWindow, AMessage, 0xFFFD, ALParam);
      }
      break;
    case WM_KEYDOWN:
      FStale = true;
      // Shift+Insert, with Ctrl or without: the control itself would paste it, without WM_PASTE.
      if (AWParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && writable) {
        return SendMessageW(AWindow, WM_PASTE, 0, 0);
      }
      break;
    case WM_PASTE:
      if (!writable) break;  // the control ignores it
      CallFromEventLoop("a paste into the log", [this] { BeginPaste(); });
      return 0;
    case EM_REPLACESEL:
      FStale = true;
      if (ALParam != 0) {
        // From outside the memo (its own go to the control directly): the user's edit, as the
        // memo takes text in.
        const auto* chars = reinterpret_cast<const wchar_t*>(ALParam);
        const String given = FromWide(chars, wcslen(chars));
        const String input = MemoInput(given, u"\r\n");
        if (!UserEditFits(input, false)) return 0;
        DWORD start = 0;
        DWORD end = 0;
        CallEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        if (MakeRoomFor(input)) {
          CallEdit(EM_SETSEL, start, end);
          return SendMessageW(Handle(), AMessage, AWParam, reinterpret_cast<LPARAM>(Wide(input)));
        }
        if (input != given) {
          return Win32Control::HandleMessage(AWindow, AMessage, AWParam,
                                             reinterpret_cast<LPARAM>(Wide(input)));
        }
      }
      break;
    default:
      break;
  }
  return passOn();
}

LRESULT Win32Memo::CallEdit(UINT AMessage, WPARAM AWParam, LPARAM ALParam) const {
  return CallClassProc(Handle(), AMessage, AWParam, ALParam);
}

bool Win32Memo::MakeRoomFor(const String& AInsert) {
  if (!Wraps() || LongestLine(AInsert) <= kLongLine) return false;
  FLongLines = true;
  ApplyCreationStyle();
  return true;
}

void Win32Memo::CheckLongLines() {
  const bool longLines = LongestLine(Contents()) > kLongLine;
  FRewrapWaits = false;
  if (longLines == FLongLines) return;
  // A window made again has no undo record: while the edit that took the last long line away can
  // still be taken back, the window stays as it is. The next append, which empties the record
  // (an append cannot be undone), looks again.
  if (!longLines && CallEdit(EM_CANUNDO, 0, 0) != 0) {
    FRewrapWaits = true;
    return;
  }
  FLongLines = longLines;
  ApplyCreationStyle();
}

void Win32Memo::PostLongLineCheck() {
  if (FWordWrap && !FCheckPosted) {
    FCheckPosted = PostMessageW(Handle(), kCheckLongLines, 0, 0) != 0;
  }
}

void Win32Memo::HandleCommand(WORD ACode) {
  if (ACode != EN_CHANGE || FOwnChange) return;
  FStale = true;
  PostLongLineCheck();
}

String Win32Memo::ControlText() const {
  PutAppendedIn();
  const auto length = CallEdit(WM_GETTEXTLENGTH, 0, 0);
  if (length <= 0) return String();
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const auto copied = CallEdit(WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  return FromWide(buffer.data(), static_cast<std::size_t>(std::max<LRESULT>(copied, 0)));
}

std::size_t Win32Memo::ContentsLength() const {
  PutAppendedIn();
  const auto length =
      static_cast<std::size_t>(std::max<LRESULT>(CallEdit(WM_GETTEXTLENGTH, 0, 0), 0));
  if (!FPaste) return length;
  const std::size_t end = std::min<std::size_t>(FPaste->end, length);
  const std::size_t start = std::min<std::size_t>(FPaste->start, end);
  return length - (end - start) + (FPaste->text.size() - FPaste->done);
}

bool Win32Memo::UserEditFits(std::u16string_view AInsert, bool AAfterPaste) {
  const std::size_t added = MemoUnits(AInsert);
  // The control's units count a CR LF twice: if the edit fits by them, it fits.
  if (ContentsLength() + added <= kMemoMaxLength) return true;
  const String text = Contents();
  std::size_t removed = 0;
  if (!AAfterPaste) {
    DWORD start = 0;
    DWORD end = 0;
    CallEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::size_t to = std::min<std::size_t>(end, text.size());
    const std::size_t from = std::min<std::size_t>(start, to);
    removed = MemoUnits(std::u16string_view(text).substr(from, to - from));
  }
  if (MemoEditFits(MemoUnits(text), removed, added)) return true;
  ++FRefusals;
  MessageBeep(MB_OK);
  return false;
}

String Win32Memo::Contents() const {
  String text = ControlText();
  if (!FPaste) return text;
  const std::size_t end = std::min<std::size_t>(FPaste->end, text.size());
  const std::size_t start = std::min<std::size_t>(FPaste->start, end);
  return text.replace(start, end - start, FPaste->text, FPaste->done);
}

void Win32Memo::BeginPaste() {
  std::optional<String> text = ClipboardText(Handle());
  if (!text) return;  // nothing to paste: the selection stays, as the control leaves it
  String input = MemoInput(*text, u"\r\n");
  // A paste on its way is not the selection yet: the next one goes in after it.
  if (!UserEditFits(input, FPaste.has_value())) return;
  if (FPaste) {
    FPaste->text += input;
    return;
  }
  DWORD start = 0;
  DWORD end = 0;
  CallEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool longLine = LongestLine(input) > kLongLine;
  FPaste = Paste{std::move(input), 0, start, end, true, kMinPiece};
  if (longLine && Wraps()) {
    FPasteStartPosted = PostMessageW(Handle(), kPasteStart, 0, 0) != 0;
    // A queue too full to take the message: the timer starts it, after what waits there.
    if (!FPasteStartPosted) FPasteTimer.Start(kPasteTickMs);
    return;
  }
  PasteSome();
}

// Before the first piece, so that the control's undo record holds the whole paste.
void Win32Memo::PrepareForPaste() {
  FPasteStartPosted = false;
  if (FPaste && FPaste->done == 0) MakeRoomFor(FPaste->text);
}

void Win32Memo::PasteSome() {
  const auto until = std::chrono::steady_clock::now() + kPasteSlice;
  while (FPaste) {
    PastePiece();
    if (std::chrono::steady_clock::now() >= until) break;
  }
  if (FPaste) {
    FPasteTimer.Start(kPasteTickMs);
  } else {
    FPasteTimer.Stop();
  }
}

void Win32Memo::PastePiece() {
  Paste& paste = *FPaste;
  const auto begun = std::chrono::steady_clock::now();
  const String piece =
      paste.text.substr(paste.done, PieceLength(paste.text, paste.done, paste.piece));
  // A long line pasted after the paste began: the window is made again only from the timer's
  // tick or a message of its own, never inside one of the control's handlers.
  MakeRoomFor(piece);
  // Not for a paste that goes in whole, as the control's own does: the caret moved on a window
  // brought back on screen lays its line out again, seconds for a line of millions of characters.
  if (piece.size() < paste.text.size() - paste.done) HoldRedraw();
  // Each piece after the first goes where the one before it ended, so the control's undo record
  // grows to hold them all, as for its own paste.
  CallEdit(EM_SETSEL, paste.start, paste.end);
  FOwnChange = true;
  CallEdit(EM_REPLACESEL, paste.undoable ? TRUE : FALSE, reinterpret_cast<LPARAM>(Wide(piece)));
  FOwnChange = false;
  FStale = true;
  paste.done += piece.size();
  CallEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&paste.start), reinterpret_cast<LPARAM>(&paste.end));
  const auto took = std::chrono::steady_clock::now() - begun;
  if (took < kPasteSlice) {
    paste.piece = std::min(paste.piece * 2, kMaxPiece);
  } else if (took > kPasteSlice * 4) {
    paste.piece = std::max(paste.piece / 2, kMinPiece);
  }
  if (paste.done < paste.text.size()) return;
  FPaste.reset();
  // The lines at either end of the paste joined those around it: looked at as after an edit.
  PostLongLineCheck();
}

void Win32Memo::FinishPaste() {
  if (FPasteStartPosted) PrepareForPaste();
  while (FPaste) PastePiece();
  FPasteTimer.Stop();
}

void Win32Memo::DropPaste() {
  FPaste.reset();
  FPasteStartPosted = false;
  FPasteTimer.Stop();
}

void Win32Memo::Refresh() const {
  if (!FStale) return;
  const String text = ControlText();
  FLength = static_cast<int>(text.size());
  FEndsOpen = EndsOpen(text);
  FLines = LinesIn(text, false);
  FStale = false;
}

void Win32Memo::TextReplaced(const String& AText) {
  FLength = static_cast<int>(AText.size());
  FEndsOpen = EndsOpen(AText);
  FLines = LinesIn(AText, false);
  FStale = false;
}

void Win32Memo::SetText(const String& AText) {
  DropPaste();  // replaced with the rest of the text
  FAppended.clear();
  const String text = MemoInput(AText, u"\r\n");
  const bool longLines = LongestLine(text) > kLongLine;
  FOwnChange = true;
  SetWindowTextW(Handle(), L"");  // so a window made again for the new wrap copies nothing
  if (FWordWrap && longLines != FLongLines) {
    FLongLines = longLines;
    ApplyCreationStyle();
  }
  SetWindowTextW(Handle(), Wide(text));
  FOwnChange = false;
  TextReplaced(text);
}

String Win32Memo::Text() const {
  return FromControlBreaks(Contents());
}

int Win32Memo::LineCount() const {
  if (FPaste) return LinesIn(Contents(), false);
  Refresh();
  return FLines;
}

String Win32Memo::Line(int AIndex) const {
  if (AIndex < 0 || AIndex >= LineCount()) {
    throw std::out_of_range("memo line index " + std::to_string(AIndex) + " out of range");
  }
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
  FinishPaste();
  Refresh();
  // Text that does not end with a line break (typed by the user) gets one first, so AText starts
  // its own line.
  String insert = FEndsOpen ? u"\r\n" : u"";
  insert += MemoInput(AText, u"\r\n");
  insert += u"\r\n";
  MakeRoomFor(insert);
  HoldRedraw();
  FLength += static_cast<int>(insert.size());
  FLines += LinesIn(insert, FEndsOpen);
  FEndsOpen = false;
  FAppended += insert;
  // Not held off screen (hidden, or the loop could not be asked): nothing brings it back later.
  if (!FRedrawHeld) PutAppendedIn();
  CheckRewrapAfterAppend();
}

void Win32Memo::PutAppendedIn() const {
  if (FAppended.empty()) return;
  // Taken first: the control's own messages to its window come back here.
  const String insert = std::move(FAppended);
  FAppended.clear();
  // At the end, without rewriting the rest; no undo record, so the log does not grow one. The
  // caret stays at the end from one append to the next unless the user moved it.
  DWORD start = 0;
  DWORD end = 0;
  CallEdit(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const auto length = static_cast<DWORD>(FLength - static_cast<int>(insert.size()));
  const bool own = FOwnChange;
  FOwnChange = true;
  if (start != length || end != length) CallEdit(EM_SETSEL, length, length);
  CallEdit(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Wide(insert)));
  FOwnChange = own;
}

void Win32Memo::CheckRewrapAfterAppend() {
  if (FRewrapWaits && FAppended.empty() && CallEdit(EM_CANUNDO, 0, 0) == 0) PostLongLineCheck();
}

void Win32Memo::Clear() {
  SetText(String());
}

void Win32Memo::SetScrollBars(ui::ScrollBars AValue) {
  FinishPaste();
  FScrollBars = AValue;
  ApplyCreationStyle();
}

void Win32Memo::SetWordWrap(bool AValue) {
  FinishPaste();
  FWordWrap = AValue;
  if (AValue) FLongLines = LongestLine(ControlText()) > kLongLine;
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
  DWORD wanted = Wraps() ? 0 : ES_AUTOHSCROLL;
  if (FScrollBars == ui::ScrollBars::Vertical || FScrollBars == ui::ScrollBars::Both) {
    wanted |= WS_VSCROLL;
  }
  if (FScrollBars == ui::ScrollBars::Horizontal || FScrollBars == ui::ScrollBars::Both) {
    wanted |= WS_HSCROLL;
  }
  ResumeRedraw();  // the held state hides the window, which a new one would inherit
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE));
  if ((style & kCreationBits) == wanted) return;
  const bool own = FOwnChange;
  FOwnChange = true;
  Recreate((style & ~kCreationBits) | wanted,
           static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
  FOwnChange = own;
  FStale = true;         // the text is the same; the new window's caret is not
  FCheckPosted = false;  // went with the old window
  if (FPaste && FPaste->done > 0) FPaste->undoable = false;  // the new window has no undo record
  if (FPasteStartPosted) FPasteStartPosted = PostMessageW(Handle(), kPasteStart, 0, 0) != 0;
}

void Win32Memo::HoldRedraw() {
  if (FRedrawHeld || !IsWindowVisible(Handle())) return;  // hidden: nothing is drawn anyway
  if (!Form().Application().HoldRedraw(this)) return;
  // Without WS_VISIBLE nothing of the window is drawn: what WM_SETREDRAW FALSE does in
  // DefWindowProc. Done by hand because Wine's EDIT handles WM_SETREDRAW itself, keeps
  // WS_VISIBLE, and so still draws its scroll bar for every line.
  HWND h = Handle();
  SetWindowLongPtrW(h, GWL_STYLE,
                    GetWindowLongPtrW(h, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_VISIBLE));
  FRedrawHeld = true;
}

void Win32Memo::ResumeRedraw() {
  if (!FRedrawHeld) return;
  PutAppendedIn();
  CheckRewrapAfterAppend();
  FRedrawHeld = false;
  Form().Application().ForgetMemo(this);
  HWND h = Handle();
  SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) | WS_VISIBLE);
  CallEdit(EM_SCROLLCARET, 0, 0);
  RedrawWindow(h, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace ui::win32

#include "Win32Memo.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "Win32Application.h"
#include "Win32Form.h"

namespace ui::win32 {

namespace {

// ES_AUTOVSCROLL: without it a multi-line EDIT refuses text beyond the lines it can show.
constexpr DWORD kMemoStyle = ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_TABSTOP;
constexpr DWORD kCreationBits = ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL;

}  // namespace

Win32Memo::Win32Memo(Win32Form& AForm)
    : Win32Control(AForm, L"EDIT", kMemoStyle, WS_EX_CLIENTEDGE) {
  PrepareWindow(Handle());
}

Win32Memo::~Win32Memo() {
  Form().Application().ForgetMemo(this);
}

void Win32Memo::PrepareWindow(HWND AWindow) {
  // 0: the largest text the control can hold. The default (30,000 characters under Wine) would
  // silently stop the log after a few thousand lines.
  SendMessageW(AWindow, EM_SETLIMITTEXT, 0, 0);
}

void Win32Memo::SetText(const String& AText) {
  SetWindowTextW(Handle(), Wide(ToControlBreaks(AText)));
}

String Win32Memo::Text() const {
  return FromControlBreaks(WindowText(Handle()));
}

// The lines are those of the text, between its line breaks: a line that word wrap shows on several
// rows is still one, as on every backend (the control's own line messages count rows).
int Win32Memo::LineCount() const {
  const String text = WindowText(Handle());
  const auto breaks = std::count(text.begin(), text.end(), u'\n');
  // A final line break starts no line; text after the last one is a line.
  return static_cast<int>(breaks) + (EndsInsideALine() ? 1 : 0);
}

// The last row is the end of the last line, however the lines wrap.
bool Win32Memo::EndsInsideALine() const {
  HWND h = Handle();
  const LRESULT lines = SendMessageW(h, EM_GETLINECOUNT, 0, 0);
  const LRESULT lastStart = SendMessageW(h, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
  return SendMessageW(h, EM_LINELENGTH, static_cast<WPARAM>(lastStart), 0) != 0;
}

String Win32Memo::Line(int AIndex) const {
  if (AIndex < 0 || AIndex >= LineCount()) {
    throw std::out_of_range("memo line index " + std::to_string(AIndex) + " out of range");
  }
  const String text = WindowText(Handle());
  std::size_t start = 0;
  for (int i = 0; i < AIndex; ++i) start = text.find(u'\n', start) + 1;
  std::size_t end = text.find(u'\n', start);
  if (end == String::npos) end = text.size();
  if (end > start && text[end - 1] == u'\r') --end;
  return text.substr(start, end - start);
}

void Win32Memo::AppendLine(const String& AText) {
  HoldRedraw();
  HWND h = Handle();
  const int length = GetWindowTextLengthW(h);
  // Text that does not end with a line break (typed by the user) gets one first, so AText starts
  // its own line.
  String insert = length > 0 && EndsInsideALine() ? u"\r\n" : u"";
  insert += ToControlBreaks(AText);
  insert += u"\r\n";
  // At the end, without rewriting the rest; no undo record, so the log does not grow one.
  SendMessageW(h, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
  SendMessageW(h, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(Wide(insert)));
}

void Win32Memo::Clear() {
  SetWindowTextW(Handle(), L"");
}

void Win32Memo::SetScrollBars(ui::ScrollBars AValue) {
  FScrollBars = AValue;
  ApplyCreationStyle();
}

void Win32Memo::SetWordWrap(bool AValue) {
  FWordWrap = AValue;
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
  DWORD wanted = FWordWrap ? 0 : ES_AUTOHSCROLL;
  if (FScrollBars == ui::ScrollBars::Vertical || FScrollBars == ui::ScrollBars::Both) {
    wanted |= WS_VSCROLL;
  }
  if (FScrollBars == ui::ScrollBars::Horizontal || FScrollBars == ui::ScrollBars::Both) {
    wanted |= WS_HSCROLL;
  }
  ResumeRedraw();  // the held state hides the window, which a new one would inherit
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_STYLE));
  if ((style & kCreationBits) == wanted) return;
  Recreate((style & ~kCreationBits) | wanted,
           static_cast<DWORD>(GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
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
  FRedrawHeld = false;
  Form().Application().ForgetMemo(this);
  HWND h = Handle();
  SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) | WS_VISIBLE);
  SendMessageW(h, EM_SCROLLCARET, 0, 0);
  RedrawWindow(h, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

}  // namespace ui::win32

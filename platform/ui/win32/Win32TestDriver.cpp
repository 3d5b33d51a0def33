// The form suites' user, over Win32 messages.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <stdexcept>

#include "TApplication.h"
#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TMemo.h"
#include "UiTestDriver.h"
#include "Win32Application.h"
#include "Win32Control.h"
#include "Win32Form.h"
#include "Win32Memo.h"

namespace ui::test {

std::unique_ptr<NativeApplication> NewNativeApplication() {
  return std::make_unique<ui::win32::Win32Application>();
}

namespace {

using ui::win32::Wide;

HWND HandleOf(const TControl& AControl) {
  return dynamic_cast<ui::win32::Win32Control&>(AControl.Native()).Handle();
}

HWND HandleOf(const TForm& AForm) {
  return dynamic_cast<ui::win32::Win32Form&>(AForm.Native()).Handle();
}

// A memo whose drawing is held is off screen for keyboard navigation too: draw it first, as the
// message loop would before any input reached the window. Through the form's own backend
// application: the application object's may stand in front of it.
void ResumeDrawing(const TForm* AForm) {
  if (AForm != nullptr) {
    dynamic_cast<ui::win32::Win32Form&>(AForm->Native()).Application().HeldRedraws().ResumeAll();
  }
}

}  // namespace

void Click(TButton& AButton) {
  ResumeDrawing(AButton.Owner());
  // BM_CLICK is the button's own press (mouse down and up). Windows ignores it on a disabled
  // button; Wine presses the button anyway (and moves the focus to it), which no user could do.
  HWND button = HandleOf(AButton);
  if (IsWindowEnabled(button)) SendMessageW(button, BM_CLICK, 0, 0);
}

void SetText(TEdit& AEdit, const String& AText) {
  SetWindowTextW(HandleOf(AEdit), Wide(AText));
}

void TypeInto(TMemo& AMemo, const String& AText) {
  ResumeDrawing(AMemo.Owner());
  HWND memo = HandleOf(AMemo);
  // EM_REPLACESEL would go into a read-only or disabled memo; the keyboard does not.
  if (!IsWindowEnabled(memo) || (GetWindowLongPtrW(memo, GWL_STYLE) & ES_READONLY) != 0) return;
  const int length = GetWindowTextLengthW(memo);
  SendMessageW(memo, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
  // A key's characters as the message loop hands them over, one unit at a time; a line break is
  // the Return key's CR. Each to the memo's window as it is then: a paste on its way, finished by
  // the first, may have made it again.
  const String typed = ui::win32::ToControlBreaks(AText);
  for (std::size_t i = 0; i < typed.size(); ++i) {
    if (typed[i] == u'\r' && i + 1 < typed.size() && typed[i + 1] == u'\n') ++i;
    SendMessageW(HandleOf(AMemo), WM_CHAR,
                 typed[i] == u'\n' ? L'\r' : static_cast<WPARAM>(typed[i]), 1);
  }
}

void PasteInto(TMemo& AMemo, const String& AText) {
  ResumeDrawing(AMemo.Owner());
  HWND memo = HandleOf(AMemo);
  if (OpenClipboard(memo) == FALSE) throw std::runtime_error("cannot open the clipboard");
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (AText.size() + 1) * sizeof(wchar_t));
  auto* chars = block != nullptr ? static_cast<wchar_t*>(GlobalLock(block)) : nullptr;
  if (chars == nullptr) {
    CloseClipboard();
    throw std::runtime_error("cannot put the text on the clipboard");
  }
  std::copy(AText.begin(), AText.end(), chars);
  chars[AText.size()] = L'\0';
  GlobalUnlock(block);
  const bool set = SetClipboardData(CF_UNICODETEXT, block) != nullptr;
  CloseClipboard();
  if (!set) throw std::runtime_error("cannot put the text on the clipboard");
  const int length = GetWindowTextLengthW(memo);
  SendMessageW(memo, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
  // Ctrl+V as the keyboard's V key sends it, to the window as it is after the selection moved.
  SendMessageW(HandleOf(AMemo), WM_CHAR, 0x16, 0x002F0001);
}

int RefusedEdits(const TMemo& AMemo) {
  return dynamic_cast<ui::win32::Win32Memo&>(AMemo.NativeMemo()).Refusals();
}

bool PressTab(TForm& AForm) {
  ResumeDrawing(&AForm);
  HWND form = HandleOf(AForm);
  HWND focus = GetFocus();
  MSG key{};
  key.hwnd = focus != nullptr && IsChild(form, focus) ? focus : form;
  key.message = WM_KEYDOWN;
  key.wParam = VK_TAB;
  key.lParam = 0x000F0001;  // scan code 15, one press
  key.time = static_cast<DWORD>(GetMessageTime());
  // The message loop's own path for keys: dialog navigation first.
  return IsDialogMessageW(form, &key) != FALSE;
}

void ShowAndWait(TForm& AForm) {
  using Clock = std::chrono::steady_clock;
  HWND form = HandleOf(AForm);
  AForm.Show();
  ResumeDrawing(&AForm);
  RedrawWindow(form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  SetForegroundWindow(form);
  // Whatever showing queued (activation, focus, painting) is handled before the test goes on. The
  // window manager activates the window on its own time, so the wait includes that too.
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  for (;;) {
    Application->ProcessMessages();
    RECT pending;
    if (IsWindowVisible(form) && !GetUpdateRect(form, &pending, FALSE) &&
        GetForegroundWindow() == form) {
      break;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
  }
}

}  // namespace ui::test

#include "Win32Form.h"

#include <algorithm>
#include <cwchar>
#include <stdexcept>

#include "Check.h"
#include "Win32Application.h"
#include "Win32Button.h"
#include "Win32Control.h"
#include "Win32Edit.h"
#include "Win32Memo.h"

namespace ui::win32 {

namespace {

constexpr wchar_t kFormClass[] = L"UiForm";
// WS_CLIPCHILDREN keeps the form's own painting out of the controls' rectangles, so erasing the
// background does not make them flicker.
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_APPWINDOW;

// The static is initialised once per process, so the first call's AProc serves later forms too,
// and a failed registration stays failed: later calls throw as well.
void RegisterFormClass(WNDPROC AProc) {
  static const bool registered = [AProc] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = AProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    wc.hbrBackground = nullptr;  // WM_ERASEBKGND paints the form's colour
    wc.lpszClassName = kFormClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  if (!registered) throw std::runtime_error("cannot register the form's window class");
}

}  // namespace

// WindowProc sets FHandle while CreateWindowExW is still running, from the pointer passed as its
// last argument, so FHandle is tested instead of the call's result. Messages sent during creation
// already reach HandleMessage, with FDpi still at 96.
Win32Form::Win32Form(Win32Application& AApplication) : FApplication(AApplication) {
  RegisterFormClass(&WindowProc);
  // CW_USEDEFAULT: the window system chooses where the window first shows.
  CreateWindowExW(kFormExStyle, kFormClass, L"", kFormStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                  CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (FHandle == nullptr) throw std::runtime_error("cannot create a form's window");
  FDpi = DpiOf(FHandle);
  FApplication.AddForm(this);
}

Win32Form::~Win32Form() {
  // Its controls went first, each taking itself off FControls, which would otherwise point at
  // freed controls.
  TC_CHECK(FControls.empty());
  FApplication.RemoveForm(this);
  if (FHandle != nullptr) DestroyWindow(FHandle);
  if (FFontHandle != nullptr) DeleteObject(FFontHandle);
  if (FOwnBrush != nullptr) DeleteObject(FOwnBrush);
  if (FBigIcon != nullptr) DestroyIcon(FBigIcon);
  if (FSmallIcon != nullptr) DestroyIcon(FSmallIcon);
}

void Win32Form::SetCaption(const String& ACaption) {
  SetWindowTextW(FHandle, Wide(ACaption));
}

String Win32Form::Caption() const {
  return WindowText(FHandle);
}

void Win32Form::SetClientSize(int AWidth, int AHeight) {
  FClientWidth = AWidth;
  FClientHeight = AHeight;
  ApplyClientSize();
}

void Win32Form::SetColor(TColor AColor) {
  FColor = AColor;
  if (FOwnBrush != nullptr) DeleteObject(FOwnBrush);
  // Null for a system colour makes WM_ERASEBKGND take the system's own brush, which follows later
  // changes of the system colours.
  FOwnBrush = IsSystemColor(AColor) ? nullptr : CreateSolidBrush(ToColorRef(AColor));
  if (IsWindowVisible(FHandle)) InvalidateRect(FHandle, nullptr, TRUE);  // else drawn when shown
}

void Win32Form::SetFont(const TFont& AFont) {
  FFont = AFont;
  RebuildFont();
}

// The icon group in the executable's resources scales to every DPI; the images are for platforms
// without one.
void Win32Form::SetIcon(const IconSource& AIcon) {
  FIconName = WideName(AIcon.ResourceName);
  LoadIcons();
}

std::unique_ptr<ui::NativeControl> Win32Form::CreateButton(std::function<void()> AOnClick) {
  return std::make_unique<Win32Button>(*this, std::move(AOnClick));
}

std::unique_ptr<ui::NativeControl> Win32Form::CreateEdit() {
  return std::make_unique<Win32Edit>(*this);
}

std::unique_ptr<ui::NativeMemo> Win32Form::CreateMemo() {
  return std::make_unique<Win32Memo>(*this);
}

void Win32Form::SetTabOrder(const std::vector<ui::NativeControl*>& AControls) {
  // Keyboard navigation follows the z-order of the tab stops: chain them in this order on top.
  HWND previous = HWND_TOP;
  // SetWindowPos puts a window directly below the one given as previous: of three controls the
  // first goes on top, the second under it, the third under that. An entry that fails the cast,
  // null included, leaves the chain unbroken.
  for (ui::NativeControl* native : AControls) {
    auto* control = dynamic_cast<Win32Control*>(native);
    if (control == nullptr) continue;
    SetWindowPos(control->Handle(), previous, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    previous = control->Handle();
  }
}

void Win32Form::Show() {
  ShowWindow(FHandle, SW_SHOW);
  UpdateWindow(FHandle);
  // Activation normally puts the focus in (WM_ACTIVATE); a window shown active but left without
  // a focused control gets its first one here.
  if (GetActiveWindow() == FHandle && !IsChild(FHandle, GetFocus())) RestoreFocus();
}

void Win32Form::Hide() {
  ShowWindow(FHandle, SW_HIDE);
}

bool Win32Form::Visible() const {
  return FHandle != nullptr && IsWindowVisible(FHandle);
}

void Win32Form::SetOnCloseRequest(std::function<void()> AOnClose) {
  TC_CHECK(!FOnCloseRequest);  // set once
  FOnCloseRequest = std::move(AOnClose);
}

void Win32Form::AddControl(Win32Control* AControl) {
  FControls.push_back(AControl);
}

// Call it while the control's Handle() still gives its window: that value is what clears
// FLastFocus.
void Win32Form::RemoveControl(Win32Control* AControl) {
  std::erase(FControls, AControl);
  if (FLastFocus == AControl->Handle()) FLastFocus = nullptr;
}

Win32Control* Win32Form::ControlOf(HWND AWindow) const {
  const auto found = std::find_if(FControls.begin(), FControls.end(),
                                  [AWindow](Win32Control* c) { return c->Handle() == AWindow; });
  return found != FControls.end() ? *found : nullptr;
}

// The frame is worked out around a client area at 0,0, so left and top come out zero or negative
// and the differences give the outer size. A client width of 400 at 144 dpi is 600 pixels before
// the borders are added.
void Win32Form::ApplyClientSize() {
  RECT frame{0, 0, Scale(FClientWidth, FDpi), Scale(FClientHeight, FDpi)};
  AdjustWindowRectForDpi(frame, static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_STYLE)),
                         static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_EXSTYLE)), FDpi);
  SetWindowPos(FHandle, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// If creation fails, the controls keep the font they have. The old handle is deleted after the
// listed controls have the new one, since a window uses the font handle it was given, not a copy.
// A height of -12 becomes -18 at 144 dpi.
void Win32Form::RebuildFont() {
  LOGFONTW font{};
  // Negative: character height; positive: cell height. MulDiv keeps the sign.
  font.lfHeight = Scale(FFont.Height, FDpi);
  font.lfWeight = (FFont.Style & fsBold) != 0 ? FW_BOLD : FW_NORMAL;
  font.lfItalic = (FFont.Style & fsItalic) != 0;
  font.lfUnderline = (FFont.Style & fsUnderline) != 0;
  font.lfStrikeOut = (FFont.Style & fsStrikeOut) != 0;
  font.lfCharSet = static_cast<BYTE>(FFont.Charset);
  font.lfOutPrecision = OUT_DEFAULT_PRECIS;
  font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  font.lfQuality = DEFAULT_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  // LF_FACESIZE is 32, so at most 31 units are copied and the zeroed structure supplies the
  // terminating NUL; a longer name is cut.
  const std::size_t length = std::min<std::size_t>(FFont.Name.size(), LF_FACESIZE - 1);
  std::wmemcpy(font.lfFaceName, Wide(FFont.Name), length);
  HFONT created = CreateFontIndirectW(&font);
  if (created == nullptr) return;
  HFONT old = FFontHandle;
  FFontHandle = created;
  for (Win32Control* control : FControls) control->ApplyFont(created);
  if (old != nullptr) DeleteObject(old);
}

void Win32Form::LoadIcons() {
  if (FIconName.empty()) return;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto load = [&](int AWidthMetric, int AHeightMetric) {
    return static_cast<HICON>(LoadImageW(instance, Wide(FIconName), IMAGE_ICON,
                                         SystemMetricForDpi(AWidthMetric, FDpi),
                                         SystemMetricForDpi(AHeightMetric, FDpi), LR_DEFAULTCOLOR));
  };
  // The window gets the new icon before the old one is destroyed, because WM_SETICON does not copy
  // it. If loading failed, the current icon stays.
  const auto replace = [this](HICON& AHeld, HICON ANew, WPARAM AKind) {
    if (ANew == nullptr) return;
    SendMessageW(FHandle, WM_SETICON, AKind, reinterpret_cast<LPARAM>(ANew));
    if (AHeld != nullptr) DestroyIcon(AHeld);
    AHeld = ANew;
  };
  replace(FBigIcon, load(SM_CXICON, SM_CYICON), ICON_BIG);
  replace(FSmallIcon, load(SM_CXSMICON, SM_CYSMICON), ICON_SMALL);
}

// FDpi is set first because the font, bounds and icon steps read it. The outer size comes from the
// suggested rectangle, not ApplyClientSize, so a window the user resized keeps its proportions.
void Win32Form::ChangeDpi(UINT ADpi, const RECT& ASuggested) {
  FDpi = ADpi;
  RebuildFont();
  for (Win32Control* control : FControls) control->ApplyBounds();
  SetWindowPos(FHandle, nullptr, ASuggested.left, ASuggested.top,
               ASuggested.right - ASuggested.left, ASuggested.bottom - ASuggested.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  LoadIcons();
}

// FLastFocus may name a window since hidden, disabled or destroyed, hence the checks. Focusing the
// form itself sends WM_SETFOCUS, which calls this again; the GetFocus test ends that recursion.
void Win32Form::RestoreFocus() {
  HWND target = FLastFocus;
  if (target == nullptr || !IsChild(FHandle, target) || !IsWindowVisible(target) ||
      !IsWindowEnabled(target)) {
    target = GetNextDlgTabItem(FHandle, nullptr, FALSE);
  }
  // No control to take it: the window keeps the keyboard itself, as DefWindowProc would do.
  if (target == nullptr) target = FHandle;
  if (GetFocus() != target) SetFocus(target);
}

void Win32Form::MoveFocus(bool APrevious) {
  HWND focus = GetFocus();
  HWND next = GetNextDlgTabItem(FHandle, IsChild(FHandle, focus) ? focus : nullptr, APrevious);
  if (next == nullptr) return;
  SetFocus(next);
  // As in a dialog: a text box entered from the keyboard has its text selected.
  if ((SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
    SendMessageW(next, EM_SETSEL, 0, -1);
  }
}

LRESULT CALLBACK Win32Form::WindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam,
                                       LPARAM ALParam) {
  if (AMessage == WM_NCCREATE) {
    auto* form = static_cast<Win32Form*>(reinterpret_cast<CREATESTRUCTW*>(ALParam)->lpCreateParams);
    form->FHandle = AWindow;
    SetWindowLongPtrW(AWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  // The slot is empty for messages that come before WM_NCCREATE, such as WM_GETMINMAXINFO.
  auto* form = reinterpret_cast<Win32Form*>(GetWindowLongPtrW(AWindow, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
  // The window's last message: the link is cut on both sides, so the destructor does not destroy
  // the window again and Visible gives false.
  if (AMessage == WM_NCDESTROY) {
    SetWindowLongPtrW(AWindow, GWLP_USERDATA, 0);
    form->FHandle = nullptr;
    return DefWindowProcW(AWindow, AMessage, AWParam, ALParam);
  }
  return form->HandleMessage(AMessage, AWParam, ALParam);
}

LRESULT Win32Form::HandleMessage(UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  switch (AMessage) {
    case WM_CLOSE:
      // Only a request: the form decides, and its owner hides and destroys the window.
      if (FOnCloseRequest) CallFromEventLoop("a close request", FOnCloseRequest);
      return 0;

    case WM_COMMAND:
      if (ALParam != 0) {
        if (Win32Control* control = ControlOf(reinterpret_cast<HWND>(ALParam))) {
          const WORD code = HIWORD(AWParam);
          CallFromEventLoop("a control's notification",
                            [control, code] { control->HandleCommand(code); });
        }
      }
      return 0;

    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(FHandle, &client);
      FillRect(
          reinterpret_cast<HDC>(AWParam), &client,
          FOwnBrush != nullptr ? FOwnBrush : GetSysColorBrush(static_cast<int>(FColor & 0xFF)));
      return 1;
    }

    case WM_CTLCOLOREDIT: {
      const LRESULT brush = DefWindowProcW(FHandle, AMessage, AWParam, ALParam);
      SetTextColor(reinterpret_cast<HDC>(AWParam), ToColorRef(FFont.Color));
      return brush;
    }

    case WM_ACTIVATE:
      if (LOWORD(AWParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(FHandle, focus)) FLastFocus = focus;
      } else if (HIWORD(AWParam) == 0) {  // not minimised
        RestoreFocus();
      }
      return 0;

    case WM_SETFOCUS:
      RestoreFocus();
      return 0;

    case WM_NEXTDLGCTL:
      // Sent by IsDialogMessage and by multi-line edits on Tab; only dialogs handle it by
      // default.
      if (LOWORD(ALParam) != 0) {
        if (HWND target = reinterpret_cast<HWND>(AWParam); target != nullptr) SetFocus(target);
      } else {
        MoveFocus(AWParam != 0);
      }
      return 0;

    case WM_DPICHANGED:
      ChangeDpi(HIWORD(AWParam), *reinterpret_cast<const RECT*>(ALParam));
      return 0;

    case WM_SYSCOLORCHANGE:
      for (Win32Control* control : FControls) {
        SendMessageW(control->Handle(), WM_SYSCOLORCHANGE, AWParam, ALParam);
      }
      InvalidateRect(FHandle, nullptr, TRUE);
      break;

    default:
      break;
  }
  return DefWindowProcW(FHandle, AMessage, AWParam, ALParam);
}

}  // namespace ui::win32

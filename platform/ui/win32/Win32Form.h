#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NativeUi.h"
#include "Win32Support.h"

namespace ui::win32 {

class Win32Application;
class Win32Control;

// A top-level window (its own taskbar button, no owner) whose client area holds the controls.
// Sizes, positions and font heights arrive at 96 dpi and are scaled to the window's DPI, again
// when the window moves to a monitor of another DPI.
class Win32Form final : public ui::NativeForm {
 public:
  explicit Win32Form(Win32Application& AApplication);
  ~Win32Form() override;
  Win32Form(const Win32Form&) = delete;
  Win32Form& operator=(const Win32Form&) = delete;

  HWND Handle() const { return FHandle; }
  Win32Application& Application() const { return FApplication; }
  UINT Dpi() const { return FDpi; }
  HFONT FontHandle() const { return FFontHandle; }

  void SetCaption(const String& ACaption) override;
  String Caption() const override;
  void SetClientSize(int AWidth, int AHeight) override;
  void SetColor(TColor AColor) override;
  void SetFont(const TFont& AFont) override;
  void SetIcon(const IconSource& AIcon) override;

  std::unique_ptr<ui::NativeControl> CreateButton(std::function<void()> AOnClick) override;
  std::unique_ptr<ui::NativeControl> CreateEdit() override;
  std::unique_ptr<ui::NativeMemo> CreateMemo() override;

  void SetTabOrder(const std::vector<ui::NativeControl*>& AControls) override;

  void Show() override;
  void Hide() override;
  bool Visible() const override;
  void SetOnCloseRequest(std::function<void()> AOnClose) override;

  // Used by the controls: each is on the list from its construction to its destruction.
  void AddControl(Win32Control* AControl);
  void RemoveControl(Win32Control* AControl);
  const std::vector<Win32Control*>& Controls() const { return FControls; }
  int NextControlId() { return FNextControlId++; }

 private:
  static LRESULT CALLBACK WindowProc(HWND AWindow, UINT AMessage, WPARAM AWParam, LPARAM ALParam);
  LRESULT HandleMessage(UINT AMessage, WPARAM AWParam, LPARAM ALParam);

  Win32Control* ControlOf(HWND AWindow) const;
  void ApplyClientSize();
  void RebuildFont();
  void LoadIcons();
  void ChangeDpi(UINT ADpi, const RECT& ASuggested);
  // The focus goes back to the control that had it when the window was last deactivated, or to
  // the first one in tab order.
  void RestoreFocus();
  void MoveFocus(bool APrevious);

  Win32Application& FApplication;
  HWND FHandle = nullptr;
  UINT FDpi = 96;
  int FClientWidth = 0;
  int FClientHeight = 0;
  TColor FColor = clBtnFace;
  HBRUSH FOwnBrush = nullptr;  // a plain colour's brush; system colours use the system's
  TFont FFont;
  HFONT FFontHandle = nullptr;
  String FIconName;
  HICON FBigIcon = nullptr;
  HICON FSmallIcon = nullptr;
  std::vector<Win32Control*> FControls;
  HWND FLastFocus = nullptr;
  int FNextControlId = 100;  // clear of IDOK and IDCANCEL, which keyboard navigation sends
  std::function<void()> FOnCloseRequest;
};

}  // namespace ui::win32

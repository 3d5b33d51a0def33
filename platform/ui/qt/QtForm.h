/*
 * A form backed by one top-level window, created in the constructor and kept until the form is
 * destroyed, so the methods use it without a null check. The Create methods hand ownership of each
 * control to the caller. The window's close button only runs the callback from SetOnCloseRequest;
 * Hide takes the window off the screen.
 */
#pragma once

#include <memory>

#include "NativeUi.h"
#include "QtFormWindow.h"

namespace ui::qt {

class QtForm : public ui::NativeForm {
 public:
  QtForm();
  ~QtForm() override;
  QtForm(const QtForm&) = delete;
  QtForm& operator=(const QtForm&) = delete;

  QtFormWindow* window() const { return FWindow.get(); }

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

 private:
  std::unique_ptr<QtFormWindow> FWindow;
};

}  // namespace ui::qt

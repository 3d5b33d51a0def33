#pragma once

#include <QPointer>
#include <QWidget>

#include "NativeUi.h"

namespace ui::qt {

// What every control shares: one child widget of the form's window, owned by this object.
class QtControl : public virtual ui::NativeControl {
 public:
  ~QtControl() override;
  QtControl(const QtControl&) = delete;
  QtControl& operator=(const QtControl&) = delete;

  // Null only if the window was destroyed first, which the form never does.
  QWidget* widget() const { return FWidget.data(); }

  void SetBounds(const ui::Bounds& ABounds) override;
  void SetEnabled(bool AEnabled) override;
  bool Enabled() const override;
  bool Focused() const override;
  void SetAccessibleName(const String& AName) override;
  String AccessibleName() const override;

 protected:
  // AWidget already has the form's window as its parent.
  explicit QtControl(QWidget* AWidget);

 private:
  QPointer<QWidget> FWidget;
};

}  // namespace ui::qt

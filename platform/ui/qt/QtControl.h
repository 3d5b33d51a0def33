#pragma once

#include <QPointer>
#include <QWidget>

#include "Check.h"
#include "NativeUi.h"

namespace ui::qt {

// What every control shares: one child widget of the form's window, owned by this object.
class QtControl : public virtual ui::NativeControl {
 public:
  ~QtControl() override;
  QtControl(const QtControl&) = delete;
  QtControl& operator=(const QtControl&) = delete;

  // Never null: the form destroys its controls before its window, which would take the widget
  // with it (checked).
  QWidget* widget() const {
    TC_CHECK(!FWidget.isNull());
    return FWidget.data();
  }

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

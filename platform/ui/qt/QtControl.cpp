#include "QtControl.h"

#include "QtConvert.h"

namespace ui::qt {

QtControl::QtControl(QWidget* AWidget) : FWidget(AWidget) {
  AWidget->setFocusPolicy(Qt::StrongFocus);
  // A child added to a window already on screen stays hidden until shown.
  if (QWidget* parent = AWidget->parentWidget(); parent != nullptr && parent->isVisible()) {
    AWidget->show();
  }
}

QtControl::~QtControl() {
  delete FWidget.data();
}

void QtControl::SetBounds(const ui::Bounds& ABounds) {
  widget()->setGeometry(ABounds.left, ABounds.top, ABounds.width, ABounds.height);
}

void QtControl::SetEnabled(bool AEnabled) {
  widget()->setEnabled(AEnabled);
}

// The control's own setting, whatever its window's.
bool QtControl::Enabled() const {
  return widget()->isEnabledTo(widget()->window());
}

bool QtControl::Focused() const {
  return widget()->hasFocus();
}

// Empty gives the widget's own name back: a button's text.
void QtControl::SetAccessibleName(const String& AName) {
  widget()->setAccessibleName(ToQString(AName));
}

String QtControl::AccessibleName() const {
  return FromQString(widget()->accessibleName());
}

}  // namespace ui::qt

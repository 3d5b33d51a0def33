#include "QtControl.h"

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
  if (FWidget) FWidget->setGeometry(ABounds.left, ABounds.top, ABounds.width, ABounds.height);
}

void QtControl::SetEnabled(bool AEnabled) {
  if (FWidget) FWidget->setEnabled(AEnabled);
}

// The control's own setting, whatever its window's.
bool QtControl::Enabled() const {
  return FWidget && FWidget->isEnabledTo(FWidget->window());
}

bool QtControl::Focused() const {
  return FWidget && FWidget->hasFocus();
}

}  // namespace ui::qt

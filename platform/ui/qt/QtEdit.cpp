/*
 * A single-line text field whose text calls do nothing, or return an empty string, once its widget
 * is gone.
 */
#include "QtEdit.h"

#include "QtConvert.h"

namespace ui::qt {

QtEdit::QtEdit(QWidget* AParent) : QtControl(new QLineEdit(AParent)) {
  edit()->setMaxLength(kEditMaxLength);
}

void QtEdit::SetText(const String& AText) {
  if (QLineEdit* e = edit()) e->setText(ToQString(AText));
}

String QtEdit::Text() const {
  const QLineEdit* e = edit();
  return e != nullptr ? FromQString(e->text()) : String();
}

}  // namespace ui::qt

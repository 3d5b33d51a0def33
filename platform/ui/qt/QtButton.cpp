#include "QtButton.h"

#include "QtConvert.h"
#include "QtEventGuard.h"

namespace ui::qt {

QtButton::QtButton(QWidget* AParent, std::function<void()> AOnClick)
    : QtControl(new QPushButton(AParent)) {
  // The button is the connection's context: the connection goes with it.
  QObject::connect(button(), &QPushButton::clicked, button(),
                   [onClick = std::move(AOnClick)] { CallFromEventLoop("button click", onClick); });
}

// Captions mark their accelerator with '&' ("&&" for a literal one), as QPushButton does.
void QtButton::SetText(const String& AText) {
  if (QPushButton* b = button()) b->setText(ToQString(AText));
}

String QtButton::Text() const {
  const QPushButton* b = button();
  return b != nullptr ? FromQString(b->text()) : String();
}

}  // namespace ui::qt

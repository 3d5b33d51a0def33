/*
 * A single-line text field over a QLineEdit that its constructor creates and the base class
 * deletes.
 */
#pragma once

#include <QLineEdit>

#include "QtControl.h"

namespace ui::qt {

class QtEdit : public QtControl {
 public:
  explicit QtEdit(QWidget* AParent);

  QLineEdit* edit() const { return static_cast<QLineEdit*>(widget()); }

  void SetText(const String& AText) override;
  String Text() const override;
};

}  // namespace ui::qt

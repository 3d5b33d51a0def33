/*
 * A push button whose widget the base class owns; button() can cast unchecked because the
 * constructor always makes a QPushButton.
 */
#pragma once

#include <QPushButton>
#include <functional>

#include "QtControl.h"

namespace ui::qt {

class QtButton : public QtControl {
 public:
  QtButton(QWidget* AParent, std::function<void()> AOnClick);

  QPushButton* button() const { return static_cast<QPushButton*>(widget()); }

  void SetText(const String& AText) override;
  String Text() const override;
};

}  // namespace ui::qt

#pragma once

#include <QPlainTextEdit>

#include "QtControl.h"

namespace ui::qt {

// Lines are the document's blocks (logical lines): "a\nb" holds two, "a\n" one, "" none.
class QtMemo : public QtControl, public ui::NativeMemo {
 public:
  explicit QtMemo(QWidget* AParent);

  QPlainTextEdit* editor() const { return static_cast<QPlainTextEdit*>(widget()); }

  void SetText(const String& AText) override;
  String Text() const override;

  int LineCount() const override;
  // Throws std::out_of_range outside 0 .. LineCount() - 1.
  String Line(int AIndex) const override;
  void AppendLine(const String& AText) override;
  void Clear() override;
  void SetScrollBars(ui::ScrollBars AValue) override;
  ui::ScrollBars ScrollBars() const override;
  void SetWordWrap(bool AValue) override;
  bool WordWrap() const override;
  void SetReadOnly(bool AValue) override;
  bool ReadOnly() const override;
};

}  // namespace ui::qt

#pragma once

#include <QPlainTextEdit>

namespace ui::qt {

// The memo's editor: a QPlainTextEdit that takes in what the user types, pastes, drops or
// composes by the memo's rules, as the memo's own appends are (MemoInput): U+FDD0 and U+FDD1 go
// in as U+FFFD (Qt's document would make them line breaks of its own), and an edit that would
// pass the memo's length limit is refused whole, with a beep (MemoEditFits).
class QtMemoEditor : public QPlainTextEdit {
 public:
  explicit QtMemoEditor(QWidget* AParent) : QPlainTextEdit(AParent) {}

  // How many of the user's edits were refused, for the memo's tests (a beep leaves no trace).
  int Refusals() const { return FRefusals; }

 protected:
  void insertFromMimeData(const QMimeData* ASource) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void inputMethodEvent(QInputMethodEvent* AEvent) override;

 private:
  // Whether AAdded units may replace the selection and AAlsoReplaced units more; beeps when not.
  bool Fits(qsizetype AAdded, qsizetype AAlsoReplaced = 0);

  int FRefusals = 0;
};

}  // namespace ui::qt

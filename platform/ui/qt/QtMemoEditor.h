#pragma once

#include <QPlainTextEdit>
#include <functional>
#include <limits>

namespace ui::qt {

// The memo's editor: a QPlainTextEdit that takes in what the user types, pastes, drops or
// composes by the memo's rules, as the memo's own appends are (MemoInput): U+FDD0 and U+FDD1 go
// in as U+FFFD (Qt's document would make them line breaks of its own), and an edit past the
// memo's limits (on its length, on its lines' numbers) is refused whole, with a beep
// (MemoEditFits).
class QtMemoEditor : public QPlainTextEdit {
 public:
  explicit QtMemoEditor(QWidget* AParent) : QPlainTextEdit(AParent) {}

  // How many of the user's edits were refused, for the memo's tests (a beep leaves no trace).
  int Refusals() const { return FRefusals; }

  // ACall runs once, just before the user's first input goes in (typed, pasted, dropped or
  // composed). Empty clears it.
  void SetOnFirstUse(std::function<void()> ACall) { FOnFirstUse = std::move(ACall); }

 protected:
  void insertFromMimeData(const QMimeData* ASource) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void inputMethodEvent(QInputMethodEvent* AEvent) override;

 private:
  // Whether AInserted may replace the selection, widened to take in AReplaceFrom..AReplaceTo
  // (document positions) where those lie outside it; beeps when not.
  bool Fits(const QString& AInserted,
            qsizetype AReplaceFrom = std::numeric_limits<qsizetype>::max(),
            qsizetype AReplaceTo = -1);
  void FirstUse();

  int FRefusals = 0;
  std::function<void()> FOnFirstUse;  // not yet run
};

}  // namespace ui::qt

#include "QtMemoEditor.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <cstddef>

#include "NativeUi.h"
#include "QtConvert.h"

namespace ui::qt {

namespace {

bool HasOwnMarks(const QString& AText) {
  return AText.contains(QChar(0xFDD0)) || AText.contains(QChar(0xFDD1));
}

QString AsMemoInput(const QString& AText) {
  return ToQString(MemoInput(FromQString(AText), u"\n"));
}

}  // namespace

bool QtMemoEditor::Fits(qsizetype AAdded, qsizetype AAlsoReplaced) {
  const QTextCursor cursor = textCursor();
  const qsizetype replaced = cursor.selectionEnd() - cursor.selectionStart() + AAlsoReplaced;
  // The document's characters less the separator after its last block: the text's length with
  // each line break one unit.
  const qsizetype length = document()->characterCount() - 1;
  if (MemoEditFits(static_cast<std::size_t>(length), static_cast<std::size_t>(replaced),
                   static_cast<std::size_t>(AAdded))) {
    return true;
  }
  ++FRefusals;
  QApplication::beep();
  return false;
}

// Paste, drop and the middle button's paste of the selection all come here.
void QtMemoEditor::insertFromMimeData(const QMimeData* ASource) {
  if (ASource == nullptr || !ASource->hasText()) {
    QPlainTextEdit::insertFromMimeData(ASource);
    return;
  }
  const QString text = AsMemoInput(ASource->text());
  if (!Fits(text.size())) return;
  QMimeData input;
  input.setText(text);
  QPlainTextEdit::insertFromMimeData(&input);
}

void QtMemoEditor::keyPressEvent(QKeyEvent* AEvent) {
  const bool enter = AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter;
  const QString text = AEvent->text();
  // What the editor types: a key's printable text, or a line break for Enter. Qt's own marks are
  // not printable to it: they are typed as U+FFFD, as they would be appended.
  const bool marks = HasOwnMarks(text);
  const bool types =
      !isReadOnly() && (enter || (!text.isEmpty() && (text.front().isPrint() || marks)));
  if (types && !Fits(enter ? 1 : text.size())) {
    AEvent->accept();
    return;
  }
  if (types && !enter && marks) {
    QKeyEvent input(AEvent->type(), AEvent->key(), AEvent->modifiers(), AsMemoInput(text),
                    AEvent->isAutoRepeat(), static_cast<quint16>(AEvent->count()));
    QPlainTextEdit::keyPressEvent(&input);
    AEvent->setAccepted(input.isAccepted());
    return;
  }
  QPlainTextEdit::keyPressEvent(AEvent);
}

void QtMemoEditor::inputMethodEvent(QInputMethodEvent* AEvent) {
  const QString commit = AEvent->commitString();
  if (commit.isEmpty() || isReadOnly()) {
    QPlainTextEdit::inputMethodEvent(AEvent);
    return;
  }
  const QString text = AsMemoInput(commit);
  QInputMethodEvent input(AEvent->preeditString(), AEvent->attributes());
  const bool fits = Fits(text.size(), AEvent->replacementLength());
  input.setCommitString(fits ? text : QString(), AEvent->replacementStart(),
                        AEvent->replacementLength());
  QPlainTextEdit::inputMethodEvent(&input);
  AEvent->setAccepted(input.isAccepted());
}

}  // namespace ui::qt

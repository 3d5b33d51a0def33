#include "QtMemoEditor.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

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

std::u16string_view View(const QString& AText) {
  const QStringView units(AText);
  return {units.utf16(), static_cast<std::size_t>(units.size())};
}

}  // namespace

bool QtMemoEditor::Fits(const QString& AInserted, qsizetype AReplaceFrom, qsizetype AReplaceTo) {
  const QTextCursor cursor = textCursor();
  // The document's characters less the separator after its last block: the text's length with
  // each line break one unit.
  const qsizetype length = document()->characterCount() - 1;
  QTextCursor range(document());
  range.setPosition(static_cast<int>(std::clamp<qsizetype>(
      std::min<qsizetype>(cursor.selectionStart(), AReplaceFrom), 0, length)));
  range.setPosition(static_cast<int>(std::clamp<qsizetype>(
                        std::max<qsizetype>(cursor.selectionEnd(), AReplaceTo), 0, length)),
                    QTextCursor::KeepAnchor);
  const QTextBlock first = document()->findBlock(range.selectionStart());
  const QTextBlock last = document()->findBlock(range.selectionEnd());
  const QString before = first.text().left(range.selectionStart() - first.position());
  const QString after = last.text().mid(range.selectionEnd() - last.position());
  // A selection's line breaks come as U+2029, one unit each, as the memo counts them.
  const QString removed = range.selectedText();
  if (MemoEditFits(TMemoEdit{.Length = static_cast<std::size_t>(length),
                             .Before = View(before),
                             .Removed = View(removed),
                             .Inserted = View(AInserted),
                             .After = View(after)})) {
    return true;
  }
  ++FRefusals;
  QApplication::beep();
  return false;
}

void QtMemoEditor::FirstUse() {
  if (auto call = std::exchange(FOnFirstUse, nullptr)) call();
}

// Paste, drop and the middle button's paste of the selection all come here.
void QtMemoEditor::insertFromMimeData(const QMimeData* ASource) {
  FirstUse();
  if (ASource == nullptr || !ASource->hasText()) {
    QPlainTextEdit::insertFromMimeData(ASource);
    return;
  }
  const QString text = AsMemoInput(ASource->text());
  if (!Fits(text)) return;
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
  if (types) FirstUse();
  if (types && !Fits(enter ? QStringLiteral("\n") : AsMemoInput(text))) {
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
  FirstUse();
  const QString text = AsMemoInput(commit);
  QInputMethodEvent input(AEvent->preeditString(), AEvent->attributes());
  // What the input method replaces beside the selection, from the caret on.
  const qsizetype from = textCursor().position() + AEvent->replacementStart();
  const bool fits = Fits(text, from, from + AEvent->replacementLength());
  input.setCommitString(fits ? text : QString(), AEvent->replacementStart(),
                        AEvent->replacementLength());
  QPlainTextEdit::inputMethodEvent(&input);
  AEvent->setAccepted(input.isAccepted());
}

}  // namespace ui::qt

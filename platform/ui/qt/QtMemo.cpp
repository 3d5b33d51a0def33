#include "QtMemo.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <stdexcept>
#include <string>

#include "QtConvert.h"

namespace ui::qt {

QtMemo::QtMemo(QWidget* AParent) : QtControl(new QPlainTextEdit(AParent)) {
  QPlainTextEdit* e = editor();
  e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  SetScrollBars(ui::ScrollBars::None);
  // Tab moves on to the next control, as in a dialog, instead of typing a tab.
  e->setTabChangesFocus(true);
}

void QtMemo::SetText(const String& AText) {
  if (QPlainTextEdit* e = editor()) e->setPlainText(ToQString(AText));
}

String QtMemo::Text() const {
  const QPlainTextEdit* e = editor();
  return e != nullptr ? FromQString(e->toPlainText()) : String();
}

int QtMemo::LineCount() const {
  const QPlainTextEdit* e = editor();
  if (e == nullptr) return 0;
  const QTextDocument* doc = e->document();
  // The document always holds a block; the one after a final line break (or of an empty memo)
  // is no line yet.
  const int blocks = doc->blockCount();
  return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

String QtMemo::Line(int AIndex) const {
  if (AIndex < 0 || AIndex >= LineCount()) {
    throw std::out_of_range("memo line index " + std::to_string(AIndex) + " out of range");
  }
  return FromQString(editor()->document()->findBlockByNumber(AIndex).text());
}

void QtMemo::AppendLine(const String& AText) {
  QPlainTextEdit* e = editor();
  if (e == nullptr) return;
  QScrollBar* bar = e->verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum();

  QTextDocument* doc = e->document();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  QString text = ToQString(AText);
  text.append(u'\n');
  // Text that does not end with a line break gets one first, so AText starts its own line.
  if (doc->lastBlock().length() > 1) text.prepend(u'\n');
  cursor.insertText(text);

  // The log follows new lines only while the reader has not scrolled away from the end.
  if (atEnd) bar->setValue(bar->maximum());
}

void QtMemo::Clear() {
  if (QPlainTextEdit* e = editor()) e->clear();
}

void QtMemo::SetScrollBars(ui::ScrollBars AValue) {
  QPlainTextEdit* e = editor();
  if (e == nullptr) return;
  const bool horizontal = AValue == ui::ScrollBars::Horizontal || AValue == ui::ScrollBars::Both;
  const bool vertical = AValue == ui::ScrollBars::Vertical || AValue == ui::ScrollBars::Both;
  e->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  e->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

ui::ScrollBars QtMemo::ScrollBars() const {
  const QPlainTextEdit* e = editor();
  const bool horizontal = e != nullptr && e->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  const bool vertical = e != nullptr && e->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  if (horizontal) return vertical ? ui::ScrollBars::Both : ui::ScrollBars::Horizontal;
  return vertical ? ui::ScrollBars::Vertical : ui::ScrollBars::None;
}

void QtMemo::SetWordWrap(bool AValue) {
  if (QPlainTextEdit* e = editor()) {
    e->setLineWrapMode(AValue ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  }
}

bool QtMemo::WordWrap() const {
  const QPlainTextEdit* e = editor();
  return e != nullptr && e->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void QtMemo::SetReadOnly(bool AValue) {
  if (QPlainTextEdit* e = editor()) e->setReadOnly(AValue);
}

bool QtMemo::ReadOnly() const {
  const QPlainTextEdit* e = editor();
  return e != nullptr && e->isReadOnly();
}

}  // namespace ui::qt

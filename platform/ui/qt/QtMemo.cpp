#include "QtMemo.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "QtConvert.h"
#include "QtMemoLayout.h"

namespace ui::qt {

QtMemo::QtMemo(QWidget* AParent) : QtMemo(*new QtMemoEditor(AParent)) {}

QtMemo::QtMemo(QtMemoEditor& AEditor) : QtControl(&AEditor), FEditor(AEditor) {
  QPlainTextEdit* e = editor();
  // Set up as the editor sets up its own document, with the memo's layout; the editor owns it.
  auto* doc = new QTextDocument(e);
  doc->setDocumentLayout(new QtMemoLayout(doc));
  doc->setDefaultFont(e->font());
  e->setDocument(doc);
  doc->documentLayout()->setPaintDevice(e->viewport());
  e->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  SetScrollBars(ui::ScrollBars::None);
  // Tab moves on to the next control, as in a dialog, instead of typing a tab.
  e->setTabChangesFocus(true);
  AEditor.SetOnFirstUse([this] { SettleFont(); });
  FContentsChange = QObject::connect(
      e->document(), &QTextDocument::contentsChange, e,
      [this](int AFrom, int ARemoved, int AAdded) { ContentsChanged(AFrom, ARemoved, AAdded); });
}

QtMemo::~QtMemo() {
  // The widget goes only after this part of the object.
  QObject::disconnect(FContentsChange);
  FEditor.SetOnFirstUse(nullptr);
}

void QtMemo::ContentsChanged(int AFrom, int ARemoved, int AAdded) {
  QPlainTextEdit* e = editor();
  const QTextDocument* doc = e->document();
  const auto isLong = [](const QTextBlock& ABlock) {
    return IsLongLine(static_cast<std::size_t>(ABlock.length() - 1));  // without its break
  };
  bool longLine = FWrapAnywhere;
  if (!FWrapAnywhere) {
    // Only the blocks the change touched can have become long.
    const QTextBlock last = doc->findBlock(AFrom + AAdded);
    for (QTextBlock b = doc->findBlock(AFrom); b.isValid() && !longLine; b = b.next()) {
      longLine = isLong(b);
      if (b == last) break;
    }
  } else if (ARemoved > 0) {
    // Text went: the long line may be gone with it.
    longLine = false;
    for (QTextBlock b = doc->begin(); b.isValid() && !longLine; b = b.next()) longLine = isLong(b);
  }
  if (longLine == FWrapAnywhere) return;
  FWrapAnywhere = longLine;
  e->setWordWrapMode(longLine ? QTextOption::WrapAnywhere
                              : QTextOption::WrapAtWordBoundaryOrAnywhere);
}

void QtMemo::ResolveFallbackFont(const QString& AText) {
  if (FFontSettled) return;
  const auto chineseChar = [](QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
           (u >= 0xFF00 && u <= 0xFFEF);  // CJK radicals to ideographs; compatibility; full width
  };
  if (std::any_of(AText.begin(), AText.end(), chineseChar)) SettleFont();
}

void QtMemo::SettleFont() {
  if (FFontSettled) return;
  FFontSettled = true;
  QPlainTextEdit* e = editor();
  // Without any font for Chinese, Qt 6.4 gives a raw font without a family, and asking it for one
  // crashes.
  if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) return;
  const QString chinese =
      QRawFont::fromFont(e->font(), QFontDatabase::SimplifiedChinese).familyName();
  const QString drawn = QFontInfo(e->font()).family();  // what the system gave for the name
  if (chinese.isEmpty() || chinese == drawn) return;
  // A missing first family makes Qt take the next one in the list, not the system's stand-in
  // for it: so the one actually drawn comes second, as before. Only the families are set: size,
  // weight and the rest still come from the window.
  QFont font;
  font.setFamilies({e->font().family(), drawn, chinese});
  e->setFont(font);
}

void QtMemo::SetText(const String& AText) {
  editor()->setPlainText(ToQString(MemoInput(AText, u"\n")));
}

// The raw text, not toPlainText, which turns U+2028 into a line break and no-break spaces into
// spaces: only the blocks' separators become LF.
String QtMemo::Text() const {
  String text = FromQString(editor()->document()->toRawText());
  std::replace(text.begin(), text.end(), u'\u2029', u'\n');
  return text;
}

int QtMemo::LineCount() const {
  const QTextDocument* doc = editor()->document();
  // The document always holds a block; the one after a final line break (or of an empty memo)
  // is no line yet.
  const int blocks = doc->blockCount();
  return doc->lastBlock().length() <= 1 ? blocks - 1 : blocks;
}

String QtMemo::Line(int AIndex) const {
  CheckLineIndex(AIndex, LineCount());
  return FromQString(editor()->document()->findBlockByNumber(AIndex).text());
}

void QtMemo::AppendLine(const String& AText) {
  QPlainTextEdit* e = editor();
  QScrollBar* bar = e->verticalScrollBar();
  const bool atEnd = bar->value() >= bar->maximum();

  QTextDocument* doc = e->document();
  QTextCursor cursor(doc);
  cursor.movePosition(QTextCursor::End);
  const QString text = ToQString(AppendedLine(AText, doc->lastBlock().length() > 1, u"\n"));
  ResolveFallbackFont(text);
  cursor.insertText(text);

  // The log follows new lines only while the reader has not scrolled away from the end.
  if (atEnd) bar->setValue(bar->maximum());
}

void QtMemo::Clear() {
  editor()->clear();
}

void QtMemo::SetScrollBars(ui::ScrollBars AValue) {
  QPlainTextEdit* e = editor();
  const bool horizontal = AValue == ui::ScrollBars::Horizontal || AValue == ui::ScrollBars::Both;
  const bool vertical = AValue == ui::ScrollBars::Vertical || AValue == ui::ScrollBars::Both;
  e->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  e->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

ui::ScrollBars QtMemo::ScrollBars() const {
  const QPlainTextEdit* e = editor();
  const bool horizontal = e->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  const bool vertical = e->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  if (horizontal) return vertical ? ui::ScrollBars::Both : ui::ScrollBars::Horizontal;
  return vertical ? ui::ScrollBars::Vertical : ui::ScrollBars::None;
}

void QtMemo::SetWordWrap(bool AValue) {
  editor()->setLineWrapMode(AValue ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

bool QtMemo::WordWrap() const {
  return editor()->lineWrapMode() != QPlainTextEdit::NoWrap;
}

void QtMemo::SetReadOnly(bool AValue) {
  editor()->setReadOnly(AValue);
}

bool QtMemo::ReadOnly() const {
  return editor()->isReadOnly();
}

}  // namespace ui::qt

#include "QtMemoLayout.h"

#include <QScopedValueRollback>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace ui::qt {

QtMemoLayout::QtMemoLayout(QTextDocument* ADocument)
    : QPlainTextDocumentLayout(ADocument), FBlockCount(ADocument->blockCount()) {}

QRectF QtMemoLayout::blockBoundingRect(const QTextBlock& ABlock) const {
  // Qt asks for the changed block's rectangle before laying it out, to compare its height before
  // and after. The change has dropped the old layout, so answering would lay out the new text,
  // which Qt then does again. An empty rectangle differs from any laid-out one, so Qt repaints
  // the whole view instead of the block: the same picture.
  if (ABlock == FChanged && ABlock.layout()->lineCount() == 0) return {};
  const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(ABlock);
  FixDirection(ABlock);  // the view and the caret ask here first, and it may have laid it out
  return rect;
}

void QtMemoLayout::FixDirection(const QTextBlock& ABlock) {
  if (!ABlock.isValid()) return;
  QTextLayout* layout = ABlock.layout();
  QTextOption option = layout->textOption();
  if (!layout->cacheEnabled() || layout->lineCount() == 0 ||
      option.textDirection() != Qt::LayoutDirectionAuto) {
    return;
  }
  // Laying out a line sets its option anew from the document's: this holds until the next.
  option.setTextDirection(ABlock.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  layout->setTextOption(option);
}

bool QtMemoLayout::KeepsItsLayout(const QTextBlock& AFirst, const QTextBlock& ALast, int AFrom,
                                  int ARemoved) {
  if (ARemoved != 0 || AFirst == ALast || AFrom != AFirst.position() + AFirst.length() - 1) {
    return false;
  }
  // The change ends the block where it begins, without removing anything: the block's text is
  // what it was unless the change moved its end into a block after it. Its lines, laid out
  // before the change, still tell how long it was.
  const QTextLayout* layout = AFirst.layout();
  const int lines = layout->lineCount();
  if (!layout->cacheEnabled() || lines == 0) return false;
  const QTextLine end = layout->lineAt(lines - 1);
  return end.textStart() + end.textLength() == AFirst.length() - 1;
}

void QtMemoLayout::documentChanged(int AFrom, int ARemoved, int AAdded) {
  const QTextDocument* doc = document();
  // The blocks the change touched, as Qt's layout finds them.
  const QTextBlock first = doc->findBlock(AFrom);
  const QTextBlock last = doc->findBlock(std::max(0, AFrom + ARemoved + AAdded - 1));
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    b.layout()->setCacheEnabled(b.length() - 1 > kKeptLine);  // without its line break
    if (b == last) break;
  }
  {
    const bool withinOneBlock = first == last && doc->blockCount() == FBlockCount;
    const QScopedValueRollback<QTextBlock> changed(FChanged, withinOneBlock ? first : QTextBlock());
    // The line break that begins the change is the first block's own: its text is as it was.
    // Qt's layout is told of the rest (at least one character: the change ends in a later block).
    if (KeepsItsLayout(first, last, AFrom, ARemoved)) {
      QPlainTextDocumentLayout::documentChanged(AFrom + 1, 0, AAdded - 1);
    } else {
      QPlainTextDocumentLayout::documentChanged(AFrom, ARemoved, AAdded);
    }
  }
  for (QTextBlock b = doc->findBlock(AFrom); b.isValid(); b = b.next()) {
    FixDirection(b);
    if (b == last) break;
  }
  FBlockCount = doc->blockCount();
}

}  // namespace ui::qt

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
  return QPlainTextDocumentLayout::blockBoundingRect(ABlock);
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
    QPlainTextDocumentLayout::documentChanged(AFrom, ARemoved, AAdded);
  }
  FBlockCount = doc->blockCount();
}

}  // namespace ui::qt

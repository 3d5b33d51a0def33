#include "QtMemoLayout.h"

#include <QMetaObject>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace ui::qt {

namespace {

// A block that the layout marks as keeping its analysis, so that a block made short again is known
// without making a layout for every short block a change touches (a paste of a million lines).
constexpr int kKeptState = 1;
constexpr int kNoState = -1;  // Qt's own default

bool IsLong(const QTextBlock& ABlock) {
  return ABlock.length() - 1 > QtMemoLayout::kKeptLine;  // without its line break
}

}  // namespace

QtMemoLayout::QtMemoLayout(QTextDocument* ADocument)
    : QPlainTextDocumentLayout(ADocument),
      FBlockCount(ADocument->blockCount()),
      FLength(ADocument->characterCount()) {}

QRectF QtMemoLayout::blockBoundingRect(const QTextBlock& ABlock) const {
  // Qt asks for the changed block's rectangle before laying it out, to compare its height before
  // and after. The change has dropped the old layout, so answering would lay out the new text,
  // which Qt then does again. An empty rectangle differs from any laid-out one, so Qt repaints
  // the whole view instead of the block: the same picture.
  if (ABlock == FChanged && ABlock.layout()->lineCount() == 0) return {};
  const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(ABlock);
  // The view and the caret ask here first, and this may have laid it out.
  if (ABlock.isValid() && ABlock.userState() == kKeptState) {
    FixDirection(ABlock);
    Use(ABlock);
  }
  return rect;
}

void QtMemoLayout::FixDirection(const QTextBlock& ABlock) {
  QTextLayout* layout = ABlock.layout();
  QTextOption option = layout->textOption();
  if (layout->lineCount() == 0 || option.textDirection() != Qt::LayoutDirectionAuto) return;
  // Laying out a line sets its option anew from the document's: this holds until the next.
  option.setTextDirection(ABlock.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  layout->setTextOption(option);
}

bool QtMemoLayout::KeepsItsLayout(const QTextBlock& AFirst, const QTextBlock& ALast, int AFrom,
                                  int ARemoved) {
  if (ARemoved != 0 || AFirst == ALast || AFirst.userState() != kKeptState ||
      AFrom != AFirst.position() + AFirst.length() - 1) {
    return false;
  }
  // The change ends the block where it begins, without removing anything: the block's text is
  // what it was unless the change moved its end into a block after it. Its lines, laid out
  // before the change, still tell how long it was.
  const QTextLayout* layout = AFirst.layout();
  const int lines = layout->lineCount();
  if (lines == 0) return false;
  const QTextLine end = layout->lineAt(lines - 1);
  return end.textStart() + end.textLength() == AFirst.length() - 1;
}

void QtMemoLayout::Use(const QTextBlock& ABlock) const {
  const QTextLayout* layout = ABlock.layout();
  if (layout->lineCount() == 0) return;
  const auto found = std::find_if(FKept.begin(), FKept.end(),
                                  [layout](const KeptLayout& A) { return A.layout == layout; });
  if (found != FKept.end()) FKept.erase(found);
  FKept.push_back({ABlock.position(), layout, FTrims});
  if (FKept.size() <= kKeptLayouts || FDropPosted) return;
  FDropPosted = true;
  // Qt asks for a rectangle through a const function; the drop changes the layout later, from
  // the event loop.
  auto* self = const_cast<QtMemoLayout*>(this);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  QMetaObject::invokeMethod(
      self, [self] { self->DropUnused(); }, Qt::QueuedConnection);
}

void QtMemoLayout::DropUnused() {
  FDropPosted = false;
  const QTextDocument* doc = document();
  std::size_t excess = FKept.size() > kKeptLayouts ? FKept.size() - kKeptLayouts : 0;
  for (auto it = FKept.begin(); it != FKept.end() && excess > 0;) {
    if (it->used == FTrims) {  // asked for since the last time: on screen, say
      ++it;
      continue;
    }
    const QTextBlock b = doc->findBlock(it->position);
    if (b.isValid() && b.position() == it->position && b.layout() == it->layout) {
      // Drops its lines and its analysis; the text stays the block's.
      b.layout()->setText(QString());
    }
    it = FKept.erase(it);
    --excess;
  }
  ++FTrims;
}

void QtMemoLayout::Moved(int AFrom, int ARemoved, int AAdded) {
  const int length = document()->characterCount();
  const int grown = length - FLength;
  FLength = length;
  if (AAdded - ARemoved != grown) return;  // nothing moved: all is laid out again
  std::erase_if(FKept, [&](KeptLayout& A) {
    if (A.position <= AFrom) return false;
    if (A.position < AFrom + ARemoved) return true;  // removed with the text
    A.position += grown;
    return false;
  });
}

void QtMemoLayout::documentChanged(int AFrom, int ARemoved, int AAdded) {
  const QTextDocument* doc = document();
  Moved(AFrom, ARemoved, AAdded);
  // The blocks the change touched, as Qt's layout finds them.
  const QTextBlock first = doc->findBlock(AFrom);
  const QTextBlock last = doc->findBlock(std::max(0, AFrom + ARemoved + AAdded - 1));
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    const bool kept = IsLong(b);
    if (kept || b.userState() == kKeptState) {
      b.layout()->setCacheEnabled(kept);
      b.setUserState(kept ? kKeptState : kNoState);
    }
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
    if (b.userState() == kKeptState) {
      FixDirection(b);
      Use(b);
    }
    if (b == last) break;
  }
  FBlockCount = doc->blockCount();
}

}  // namespace ui::qt

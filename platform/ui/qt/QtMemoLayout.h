#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>

namespace ui::qt {

// The memo's document layout: Qt's plain-text layout without two costs that grow with a line.
//
// Qt analyses a paragraph whole (its script runs, break opportunities and room for its glyphs)
// and by default drops that analysis after each layout and each paint; the caret then needs it
// again at every blink and every paint. For a line of ten million characters that was about half
// a second and a few hundred megabytes of allocation each time, twice a second while the caret
// blinks in it. A line longer than kKeptLine keeps its analysis (about 35 bytes a character)
// until it is laid out again or has become shorter.
//
// A change within one line was laid out twice: once to learn the line's height before the
// change, though the change had already dropped that layout, and once for the new text. Here it
// is laid out once.
class QtMemoLayout : public QPlainTextDocumentLayout {
 public:
  // Below this many UTF-16 units, analysing a line afresh costs about 2 ms or less.
  static constexpr int kKeptLine = 1 << 16;

  explicit QtMemoLayout(QTextDocument* ADocument);

  QRectF blockBoundingRect(const QTextBlock& ABlock) const override;

 protected:
  void documentChanged(int AFrom, int ARemoved, int AAdded) override;

 private:
  // While Qt lays out a change within one block: that block. Invalid otherwise.
  QTextBlock FChanged;
  // The block count after the last change: Qt tells a change within one block from one that
  // adds or removes blocks by it.
  int FBlockCount;
};

}  // namespace ui::qt

#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>

namespace ui::qt {

// The memo's document layout: Qt's plain-text layout, without two costs that grow with a line.
//
// Qt analyses a paragraph whole (its script runs, break opportunities and room for its glyphs)
// and by default drops that analysis after each layout and each paint, so the caret needs it
// afresh at every blink and every paint: for a line of ten million characters, about half a
// second and a few hundred megabytes of allocation each time, twice a second while the caret
// blinks. Here a line longer than kKeptLine keeps its analysis (about 35 bytes a character) for
// as long as it is that long.
//
// The analysis does not hold the line's direction: with the document's automatic direction Qt
// works it out from the text each time it places a line or the caret, reading up to the first
// letter of a script with a direction. A line with none (digits, spaces, punctuation, combining
// marks) is read whole each time, many times a paint. A kept line's direction is therefore
// worked out once after each layout of it and set on its layout, the same direction Qt would find.
//
// Qt's layout lays a change within one line out twice: once to learn the line's height before
// the change, though the change has already dropped that layout, and once for the new text.
// Here it is laid out once.
class QtMemoLayout : public QPlainTextDocumentLayout {
 public:
  // Below this many UTF-16 units, analysing a line afresh costs about 2 ms or less.
  static constexpr int kKeptLine = 1 << 16;

  explicit QtMemoLayout(QTextDocument* ADocument);

  QRectF blockBoundingRect(const QTextBlock& ABlock) const override;

 protected:
  void documentChanged(int AFrom, int ARemoved, int AAdded) override;

 private:
  // A kept line's direction, fixed once it is laid out; each layout of it starts automatic again.
  static void FixDirection(const QTextBlock& ABlock);
  // Whether a change that adds blocks after AFirst leaves AFirst's text and so its kept layout
  // as they were: text that starts with a line break put in at its very end (an append after a
  // line without one). Qt's layout would lay it out again.
  static bool KeepsItsLayout(const QTextBlock& AFirst, const QTextBlock& ALast, int AFrom,
                             int ARemoved);

  // While Qt lays out a change within one block: that block. Invalid otherwise.
  QTextBlock FChanged;
  // The block count after the last change: Qt tells a change within one block from one that
  // adds or removes blocks by it.
  int FBlockCount;
};

}  // namespace ui::qt

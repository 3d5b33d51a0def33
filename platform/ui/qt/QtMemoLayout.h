#pragma once

#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <cstddef>
#include <vector>

namespace ui::qt {

// The memo's document layout: Qt's plain-text layout, without two costs that grow with a line.
//
// Qt analyses a paragraph whole (its script runs, break opportunities and room for its glyphs)
// and by default drops that analysis after each layout and each paint, so the caret needs it
// afresh at every blink and every paint: for a line of ten million characters, about half a
// second and a few hundred megabytes of allocation each time, twice a second while the caret
// blinks. Here a line longer than kKeptLine keeps its analysis (about 35 bytes a character)
// while it is in use: the kKeptLayouts long lines asked for last (on screen, the caret's). A long
// line beyond those and not asked for since the last time some were dropped gives up its whole
// layout, from the event loop, where no caller of Qt's holds one of its lines; it is laid out
// again when next asked for.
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

  // Wrapped, a long line fills the log's height: room for those on screen, the caret's and one
  // more. Those asked for since the last drop stay whatever their number (not wrapped, say).
  static constexpr std::size_t kKeptLayouts = 4;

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

  // A long line that keeps its layout. Held by where it starts, moved with each change, and
  // known again by its layout: a line removed may have left the position to another.
  struct KeptLayout {
    int position;
    const QTextLayout* layout;
    unsigned used;  // FTrims when last asked for
  };

  // ABlock, long and laid out, asked for now: kept as the latest.
  void Use(const QTextBlock& ABlock) const;
  // The positions of the kept lines after a change of the text; none after a change that is only
  // a call to lay everything out again (of the font, say).
  void Moved(int AFrom, int ARemoved, int AAdded);
  void DropUnused();

  // While Qt lays out a change within one block: that block. Invalid otherwise.
  QTextBlock FChanged;
  // Mutable: Qt asks for a block's rectangle through a const function, which lays it out.
  mutable std::vector<KeptLayout> FKept;  // the latest last
  mutable unsigned FTrims = 0;
  mutable bool FDropPosted = false;
  // The block count after the last change: Qt tells a change within one block from one that
  // adds or removes blocks by it.
  int FBlockCount;
  int FLength;  // the document's characters after the last change
};

}  // namespace ui::qt

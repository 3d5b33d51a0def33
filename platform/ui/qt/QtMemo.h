#pragma once

#include <QPlainTextEdit>

#include "QtControl.h"
#include "QtMemoEditor.h"

namespace ui::qt {

// Lines are the document's blocks (logical lines): "a\nb" holds two, "a\n" one, "" none. What
// the user puts in goes through the memo's editor (QtMemoEditor), by the same rules as an append.
//
// Long lines: Qt breaks a run of text without a break opportunity at word boundaries in time that
// grows with the square of its length (a pasted megabyte of one word: more than a minute). While
// a line longer than kLongLine is in the document, lines wrap anywhere at the edge instead of
// at words (linear); once no such line is left they wrap at words again. The document reports a
// change before it lays the text out, so every way in (typing, paste, drop, undo) is covered.
// Each layout of a line then costs Qt time in proportion to it, about 0.2 s a million
// characters. The memo's document layout (QtMemoLayout) lays a changed line out once and keeps
// the layout of a very long line, so the caret's blink and each paint do not analyse it again.
//
// Chinese text: the log's font (Tahoma, or what the system has for it) has no Chinese glyphs,
// and drawing each such line looked up a fallback font. So the family Qt itself picks for Chinese
// is added to the end of the memo's font's families, and lookups stop; the family every Latin
// glyph is drawn with stays the same. A change of font lays the whole text out again, so it is
// added just before the first line with Chinese text is appended or the user first puts any
// text in: what is laid out again is then at most the lines appended before, never a paste, and
// a start never looks for it (finding the family takes about a millisecond; a layout's Lines are
// appended while the form loads, before its font is set).
class QtMemo : public QtControl, public ui::NativeMemo {
 public:
  explicit QtMemo(QWidget* AParent);
  ~QtMemo() override;
  QtMemo(const QtMemo&) = delete;
  QtMemo& operator=(const QtMemo&) = delete;

  QPlainTextEdit* editor() const { return &FEditor; }

  void SetText(const String& AText) override;
  String Text() const override;

  int LineCount() const override;
  // Throws std::out_of_range outside 0 .. LineCount() - 1.
  String Line(int AIndex) const override;
  void AppendLine(const String& AText) override;
  void Clear() override;
  void SetScrollBars(ui::ScrollBars AValue) override;
  ui::ScrollBars ScrollBars() const override;
  void SetWordWrap(bool AValue) override;
  bool WordWrap() const override;
  void SetReadOnly(bool AValue) override;
  bool ReadOnly() const override;

 private:
  explicit QtMemo(QtMemoEditor& AEditor);

  void ContentsChanged(int AFrom, int ARemoved, int AAdded);
  void ResolveFallbackFont(const QString& AText);  // SettleFont, if AText holds Chinese
  void SettleFont();

  // The widget, made with the memo: the form destroys its controls before its window, which
  // would take the widget with it, so it outlives every call of the memo's.
  QtMemoEditor& FEditor;
  QMetaObject::Connection FContentsChange;  // ends before this object does
  bool FWrapAnywhere = false;               // a line longer than kLongLine is in the document
  bool FFontSettled = false;
};

}  // namespace ui::qt

// The Qt backend on real widgets (the offscreen platform): the memo's own document layout
// against Qt's, through the edits a user makes, and the window's icon.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "EmbeddedResources.h"
#include "ProgramInfo.h"
#include "QtConvert.h"
#include "QtFormWindow.h"
#include "QtMemo.h"
#include "QtMemoLayout.h"

namespace {

// Long enough for its layout to be kept. With break opportunities: the plain editor gets the
// memo's wrapping only after each step and meanwhile wraps it at words, quick only with breaks.
const QString kVeryLongLine = QStringLiteral("word ").repeated(ui::qt::QtMemoLayout::kKeptLine / 4);

QPointF CaretInBlock(const QPlainTextEdit& AEdit) {
  const QTextCursor cursor = AEdit.textCursor();
  const QTextLine line = cursor.block().layout()->lineForTextPosition(cursor.positionInBlock());
  return {line.cursorToX(cursor.positionInBlock()), line.y()};
}

// Where each of the block's laid-out lines starts and how long it is.
std::vector<std::pair<int, int>> LineSpans(const QTextBlock& ABlock) {
  std::vector<std::pair<int, int>> spans;
  const QTextLayout* layout = ABlock.layout();
  for (int i = 0; i < layout->lineCount(); ++i) {
    spans.emplace_back(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
  }
  return spans;
}

void MoveTo(QTextCursor& ACursor, int APosition) {
  ACursor.setPosition(APosition);
}

int StartOfBlock(QTextCursor& ACursor, int ABlock) {
  return ACursor.document()->findBlockByNumber(ABlock).position();
}

struct Step {
  const char* name;
  std::function<void(QTextCursor&)> edit;
};

// Each step in turn, on the memo and on a plain QPlainTextEdit of the same size and settings
// from the same text; after each, the geometry Qt's view works from must be the same.
class QtMemoLayoutTest : public testing::Test {
 protected:
  QtMemoLayoutTest() : FMemo(&FWindow), FPlain(&FWindow) {
    for (QPlainTextEdit* e : {FMemo.editor(), &FPlain}) {
      e->setGeometry(8, 128, 334, 193);
      e->setPlainText(QStringLiteral("memMsg\nsecond line\n"));
    }
    FPlain.setHorizontalScrollBarPolicy(FMemo.editor()->horizontalScrollBarPolicy());
    FPlain.setVerticalScrollBarPolicy(FMemo.editor()->verticalScrollBarPolicy());
    FWindow.resize(350, 325);
    FWindow.show();
    QCoreApplication::processEvents();
  }

  void Run(const std::vector<Step>& ASteps) {
    for (const Step& step : ASteps) {
      SCOPED_TRACE(step.name);
      int position = 0;
      for (QPlainTextEdit* e : {FMemo.editor(), &FPlain}) {
        QTextCursor cursor = e->textCursor();
        step.edit(cursor);
        e->setTextCursor(cursor);
        position = cursor.position();
      }
      // The memo wraps long lines anywhere: Qt's own layout is given the same setting, after the
      // step, so that it does not wrap a long line at words first.
      FPlain.setWordWrapMode(FMemo.editor()->wordWrapMode());
      QCoreApplication::processEvents();
      ExpectSameGeometry(position);
    }
  }

 private:
  void ExpectSameGeometry(int APosition) {
    QPlainTextEdit* memo = FMemo.editor();
    const QTextDocument* got = memo->document();
    const QTextDocument* want = FPlain.document();
    ASSERT_EQ(got->toPlainText(), want->toPlainText());
    ASSERT_EQ(got->blockCount(), want->blockCount());
    // What the view has counted before anything is laid out again here.
    EXPECT_EQ(memo->verticalScrollBar()->maximum(), FPlain.verticalScrollBar()->maximum());
    for (QTextBlock g = got->begin(), w = want->begin(); g.isValid(); g = g.next(), w = w.next()) {
      EXPECT_EQ(g.lineCount(), w.lineCount()) << "block " << g.blockNumber();
    }
    // A layout kept from before a change must be one of the text the block holds now.
    for (QTextBlock g = got->begin(), w = want->begin(); g.isValid(); g = g.next(), w = w.next()) {
      got->documentLayout()->blockBoundingRect(g);  // each laid out, as for a paint
      want->documentLayout()->blockBoundingRect(w);
      EXPECT_TRUE(LineSpans(g) == LineSpans(w)) << "block " << g.blockNumber();
    }
    for (QTextBlock g = got->begin(), w = want->begin(); g.isValid(); g = g.next(), w = w.next()) {
      EXPECT_EQ(got->documentLayout()->blockBoundingRect(g),
                want->documentLayout()->blockBoundingRect(w))
          << "block " << g.blockNumber();
    }
    EXPECT_EQ(got->documentLayout()->documentSize(), want->documentLayout()->documentSize());
    EXPECT_EQ(memo->textCursor().position(), APosition);
    // Where each view has scrolled to depends on the wrapping it had during the step.
    EXPECT_EQ(CaretInBlock(*memo), CaretInBlock(FPlain));
  }

  QWidget FWindow;
  ui::qt::QtMemo FMemo;
  QPlainTextEdit FPlain;
};

TEST_F(QtMemoLayoutTest, EditsLeaveTheSameGeometryAsQtsOwnLayout) {
  const int half = static_cast<int>(kVeryLongLine.size() / 2);
  Run({
      {"typed within a line",
       [](QTextCursor& c) {
         MoveTo(c, 2);
         c.insertText(QStringLiteral("abc"));
       }},
      {"long line pasted at the end",
       [](QTextCursor& c) {
         c.movePosition(QTextCursor::End);
         c.insertText(kVeryLongLine);
       }},
      {"a line appended after the long line, which has no line break",
       [](QTextCursor& c) {
         c.movePosition(QTextCursor::End);
         c.insertText(QStringLiteral("\nappended\n"));
       }},
      {"a line break typed at the end of the long line",
       [&](QTextCursor& c) {
         MoveTo(c, StartOfBlock(c, 3) - 1);
         c.insertBlock();
       }},
      {"a line pasted one before the end of the long line",
       [&](QTextCursor& c) {
         MoveTo(c, StartOfBlock(c, 3) - 2);
         c.insertText(QStringLiteral("\npasted\n"));
       }},
      {"typed within the long line",
       [&](QTextCursor& c) {
         MoveTo(c, StartOfBlock(c, 2) + half);
         c.insertText(QStringLiteral("x"));
       }},
      {"long line broken in two",
       [&](QTextCursor& c) {
         MoveTo(c, StartOfBlock(c, 2) + half);
         c.insertBlock();
       }},
      {"the halves joined again",
       [](QTextCursor& c) {
         MoveTo(c, StartOfBlock(c, 3));
         c.deletePreviousChar();
       }},
      {"the join undone", [](QTextCursor& c) { c.document()->undo(&c); }},
      {"the join redone", [](QTextCursor& c) { c.document()->redo(&c); }},
      {"most of the long line cut",
       [](QTextCursor& c) {
         MoveTo(c, StartOfBlock(c, 2) + 10);
         c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
         c.removeSelectedText();
       }},
      {"long line pasted over the first line",
       [](QTextCursor& c) {
         MoveTo(c, 0);
         c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
         c.insertText(kVeryLongLine);
       }},
      {"everything deleted",
       [](QTextCursor& c) {
         c.select(QTextCursor::Document);
         c.removeSelectedText();
       }},
  });
}

// What the user composes with an input method or drops goes in as typed and pasted text does:
// Qt's own marks as U+FFFD, so the log's lines are the same as on every backend.
TEST(QtMemoInput, ComposedOrDroppedTextGoesInAsTheMemoTakesText) {
  QWidget window;
  ui::qt::QtMemo memo(&window);
  QPlainTextEdit* editor = memo.editor();
  editor->resize(200, 100);
  window.show();  // a drop lands where the text is laid out
  QCoreApplication::processEvents();
  QInputMethodEvent compose;
  compose.setCommitString(QString::fromUtf16(u"a\uFDD0b"));
  QApplication::sendEvent(editor, &compose);
  EXPECT_EQ(memo.Text(), u"a\uFFFDb");
  EXPECT_EQ(memo.LineCount(), 1);

  editor->moveCursor(QTextCursor::End);
  QMimeData dropped;
  dropped.setText(QString::fromUtf16(u"\uFDD1c"));
  const QPoint at = editor->cursorRect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor->viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor->viewport(), &move);
  QDropEvent drop(at, Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(editor->viewport(), &drop);
  EXPECT_EQ(memo.Text(), u"a\uFFFDb\uFFFDc");
  EXPECT_EQ(memo.LineCount(), 1);
}

// The log as the main form shows it: its place and size in the window, shown.
struct ShownLog {
  explicit ShownLog(const QString& AText = QString()) {
    e->setGeometry(8, 128, 334, 193);
    if (!AText.isEmpty()) e->setPlainText(AText);
    window.resize(350, 325);
    window.show();
  }
  QWidget window;
  ui::qt::QtMemo memo{&window};
  QPlainTextEdit* e = memo.editor();
};

// The log's font takes the family for Chinese text before the first Chinese line or the user's
// first input goes in, so that neither is laid out again for it; and not at start-up, where a
// start would wait for it.
TEST(QtMemoFont, ChineseFamilyIsAddedAtTheFirstUseBeforeItsText) {
  if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) {
    GTEST_SKIP() << "no font for Chinese";
  }
  struct Case {
    const char* name;
    std::function<void(ui::qt::QtMemo&)> use;
  };
  const Case cases[] = {
      {"appended Chinese", [](ui::qt::QtMemo& AMemo) { AMemo.AppendLine(u"1:\u7EBF\u7A0B"); }},
      {"pasted",
       [](ui::qt::QtMemo& AMemo) {
         QGuiApplication::clipboard()->setText(QStringLiteral("x"));
         AMemo.editor()->paste();
       }},
      {"typed",
       [](ui::qt::QtMemo& AMemo) {
         QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
         QApplication::sendEvent(AMemo.editor(), &key);
       }},
      {"composed",
       [](ui::qt::QtMemo& AMemo) {
         QInputMethodEvent compose;
         compose.setCommitString(QString::fromUtf16(u"\u7EBF"));
         QApplication::sendEvent(AMemo.editor(), &compose);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;  // never shown
    ui::qt::QtMemo memo(&window);
    QPlainTextEdit* e = memo.editor();
    const QString chinese =
        QRawFont::fromFont(e->font(), QFontDatabase::SimplifiedChinese).familyName();
    if (chinese == QFontInfo(e->font()).family()) GTEST_SKIP() << "the font has Chinese glyphs";
    ASSERT_FALSE(e->font().families().contains(chinese));
    QString seenAtChange;
    const QMetaObject::Connection watch =
        QObject::connect(e->document(), &QTextDocument::contentsChange, e,
                         [&] { seenAtChange = e->font().families().join(u','); });
    c.use(memo);
    QObject::disconnect(watch);
    EXPECT_FALSE(memo.Text().empty());
    EXPECT_TRUE(seenAtChange.contains(chinese))
        << "when the text went in: " << seenAtChange.toStdString();
  }

  // Shown, drawn and left to its loop, the log has not looked for the family: a start pays
  // nothing for it.
  struct Drawn : QObject {
    bool eventFilter(QObject* /*AWatched*/, QEvent* AEvent) override {
      if (AEvent->type() == QEvent::Paint) drawn = true;
      return false;
    }
    bool drawn = false;
  } drawn;
  ShownLog shown;
  shown.memo.AppendLine(u"memMsg");  // as the form's layout puts its lines in
  const QString chinese =
      QRawFont::fromFont(shown.e->font(), QFontDatabase::SimplifiedChinese).familyName();
  shown.e->viewport()->installEventFilter(&drawn);
  const QDeadlineTimer deadline(10'000);
  while (!drawn.drawn && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  ASSERT_TRUE(drawn.drawn);
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_FALSE(shown.e->font().families().contains(chinese)) << "at start-up";
  shown.memo.AppendLine(u"1:\u7EBF\u7A0B\u542F\u52A8...");
  EXPECT_TRUE(shown.e->font().families().contains(chinese)) << "at the first Chinese line";
}

// A kept line's direction is worked out once per layout, the same as Qt's automatic one: for a
// line without a letter of a script with a direction, Qt would otherwise read the whole line each
// time it places a line or the caret (several times a paint, and at every blink of the caret).
TEST(QtMemoKeptLine, DirectionIsWorkedOutOncePerLayoutForAnyText) {
  struct Case {
    const char* name;
    QString unit;
    Qt::LayoutDirection direction;
  };
  const std::vector<Case> cases = {
      {"Latin", QStringLiteral("x"), Qt::LeftToRight},
      {"digits", QStringLiteral("7"), Qt::LeftToRight},
      {"digits and spaces", QStringLiteral("1 "), Qt::LeftToRight},
      {"mixed, digits first", QStringLiteral("12 ab \u0639\u0631 .,"), Qt::LeftToRight},
      {"Chinese", QStringLiteral("\u6C49\u5B57"), Qt::LeftToRight},
      {"Arabic", QStringLiteral("\u0627\u0644\u0639 "), Qt::RightToLeft},
      {"digits, then Hebrew", QStringLiteral("12 \u05D0\u05D1 "), Qt::RightToLeft},
      {"letters with combining marks", QStringLiteral("e\u0301"), Qt::LeftToRight},
      {"combining marks alone", QStringLiteral("\u0301"), Qt::LeftToRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShownLog log(QStringLiteral("memMsg\n"));
    QPlainTextEdit* e = log.e;
    e->setFocus();
    const QString line = c.unit.repeated(ui::qt::QtMemoLayout::kKeptLine / c.unit.size() + 1);
    ASSERT_EQ(line.isRightToLeft(), c.direction == Qt::RightToLeft);
    const auto expectKept = [&](const char* AWhen) {
      SCOPED_TRACE(AWhen);
      e->viewport()->repaint();  // a paint, as after the caret's blink
      const QTextLayout* layout = e->document()->lastBlock().layout();
      EXPECT_TRUE(layout->cacheEnabled());
      EXPECT_EQ(layout->textOption().textDirection(), c.direction);
    };
    QTextCursor cursor = e->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(line);  // a paste
    e->setTextCursor(cursor);
    QCoreApplication::processEvents();
    expectKept("pasted");
    cursor.insertText(c.unit);  // typed at the end: laid out again
    e->setTextCursor(cursor);
    QCoreApplication::processEvents();
    expectKept("typed at the end");
    // The view asks for the line again after a change of width, which lays it out anew.
    e->resize(300, 193);
    QCoreApplication::processEvents();
    expectKept("narrower");
  }
}

// A line appended after a long line that has no line break leaves the long line as it was, and
// so its layout: neither the append nor the font it may bring (the log's first Chinese line) lays
// it out again, a second for ten million characters.
TEST(QtMemoKeptLine, AnAppendAfterItLeavesItsLayout) {
  ShownLog log(QStringLiteral("memMsg\n"));
  ui::qt::QtMemo& memo = log.memo;
  QPlainTextEdit* e = log.e;
  QTextCursor cursor = e->textCursor();
  cursor.movePosition(QTextCursor::End);
  e->setTextCursor(cursor);
  QGuiApplication::clipboard()->setText(kVeryLongLine);
  e->paste();  // the log's last line, without a line break
  QCoreApplication::processEvents();
  ASSERT_EQ(memo.Line(1), ui::qt::FromQString(kVeryLongLine));
  const QTextBlock line = e->document()->findBlockByNumber(1);
  ASSERT_GT(line.layout()->lineCount(), 0);
  // A mark on the layout that does not change it (the line has no tab): each layout of the block
  // sets its options anew from the document's.
  QTextOption marked = line.layout()->textOption();
  marked.setTabStopDistance(marked.tabStopDistance() + 1);
  line.layout()->setTextOption(marked);
  const auto laidOutAgain = [&] {
    return line.layout()->textOption().tabStopDistance() != marked.tabStopDistance();
  };

  memo.AppendLine(u"1:\u7EBF\u7A0B\u542F\u52A8...");
  EXPECT_FALSE(laidOutAgain());
  memo.AppendLine(u"Total Sum:10100");
  QCoreApplication::processEvents();
  EXPECT_FALSE(laidOutAgain());
  EXPECT_GT(line.layout()->lineCount(), 0);
  EXPECT_EQ(memo.LineCount(), 4);
  EXPECT_EQ(memo.Line(1), ui::qt::FromQString(kVeryLongLine));
  EXPECT_EQ(memo.Line(2), u"1:\u7EBF\u7A0B\u542F\u52A8...");
}

// Scrolled through many long lines, the log keeps the layouts of the few asked for last, not of
// every long line it has shown (about 35 bytes a character each); a line whose layout went is laid
// out again, whole, when it is next shown.
TEST(QtMemoKeptLine, OnlyTheLatestLongLinesKeepTheirLayouts) {
  ShownLog log;
  ui::qt::QtMemo& memo = log.memo;
  QPlainTextEdit* e = log.e;
  constexpr int kLines = 2 * static_cast<int>(ui::qt::QtMemoLayout::kKeptLayouts);
  QTextCursor cursor = e->textCursor();
  for (int i = 0; i < kLines; ++i) cursor.insertText(kVeryLongLine + QChar(u'\n'));
  const QTextDocument* doc = e->document();
  const auto show = [&](int ABlock) {
    QTextCursor at(doc->findBlockByNumber(ABlock));
    e->setTextCursor(at);
    e->ensureCursorVisible();
    e->viewport()->repaint();
    QCoreApplication::processEvents();
  };
  for (int i = 0; i < kLines; ++i) show(i);
  int laidOut = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    if (b.layout()->lineCount() > 0) ++laidOut;
  }
  // The latest, and those asked for since the last ones were dropped.
  EXPECT_LE(laidOut, static_cast<int>(ui::qt::QtMemoLayout::kKeptLayouts) + 2);

  show(0);
  const QTextBlock first = doc->firstBlock();
  const std::vector<std::pair<int, int>> spans = LineSpans(first);
  ASSERT_FALSE(spans.empty());
  EXPECT_EQ(static_cast<int>(spans.size()), first.lineCount());
  EXPECT_EQ(spans.back().first + spans.back().second, kVeryLongLine.size());
  EXPECT_EQ(memo.Line(0), ui::qt::FromQString(kVeryLongLine));
}

// Each of the program's icon images becomes one size of the window's icon, decoded as the PNG
// it is, once the window has been drawn.
TEST(QtFormWindowIcon, EveryImageOfTheProgramsIconIsASizeOfTheDrawnWindowsIcon) {
  std::vector<QByteArray> images;
  std::set<int> widths;
  for (const std::string& name : ProgramInfo().IconImages) {
    const std::string_view* bytes = FindEmbeddedResource(name);
    ASSERT_NE(bytes, nullptr) << name;
    images.emplace_back(bytes->data(), static_cast<qsizetype>(bytes->size()));
    // The width of a PNG, big-endian in its IHDR chunk.
    ASSERT_GT(bytes->size(), 24U) << name;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>((*bytes)[i]); };
    widths.insert(at(16) << 24 | at(17) << 16 | at(18) << 8 | at(19));
  }
  ASSERT_FALSE(images.empty());

  ui::qt::QtFormWindow window;
  window.SetIconImages(std::move(images));
  window.resize(350, 325);
  window.show();
  const QDeadlineTimer deadline(10'000);
  while (window.windowIcon().isNull() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  std::set<int> shown;
  for (const QSize size : window.windowIcon().availableSizes()) shown.insert(size.width());
  EXPECT_EQ(shown, widths);
}

}  // namespace

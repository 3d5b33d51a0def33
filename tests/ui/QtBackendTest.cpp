// The Qt backend's log on real widgets (the offscreen platform): the memo's own document layout
// against Qt's, through the edits a user makes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QWidget>
#include <functional>
#include <vector>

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

}  // namespace

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QTest>
#include <stdexcept>

#include "QtApplication.h"
#include "QtButton.h"
#include "QtConvert.h"
#include "QtEdit.h"
#include "QtForm.h"
#include "QtMemo.h"
#include "QtMemoEditor.h"
#include "TButton.h"
#include "TEdit.h"
#include "TForm.h"
#include "TMemo.h"
#include "UiTestDriver.h"

namespace {

using namespace ui::qt;

template <class T>
T& QtOf(ui::NativeControl& AControl) {
  auto* control = dynamic_cast<T*>(&AControl);
  if (control == nullptr || control->widget() == nullptr) {
    throw std::logic_error("the control has no Qt widget behind it");
  }
  return *control;
}

QWidget& WindowOf(TForm& AForm) {
  auto* form = dynamic_cast<QtForm*>(&AForm.Native());
  if (form == nullptr) throw std::logic_error("the form has no Qt window behind it");
  return *form->window();
}

// What a keyboard would send for one character (a code point: surrogate pairs travel together).
Qt::Key KeyFor(const QString& AChar) {
  if (AChar.size() != 1) return Qt::Key_unknown;
  const char16_t c = AChar.front().unicode();
  if (c >= u'a' && c <= u'z') return static_cast<Qt::Key>(c - u'a' + u'A');
  if (c >= 0x20 && c < 0x7F) return static_cast<Qt::Key>(c);
  return Qt::Key_unknown;
}

// Key presses for AText, one per character; line breaks are the Return key.
void Type(QWidget* AWidget, const QString& AText) {
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const QChar c = AText.at(i);
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < AText.size() && AText.at(i + 1) == u'\n') ++i;
      QTest::keyClick(AWidget, Qt::Key_Return);
      continue;
    }
    if (c == u'\t') {
      QTest::keyClick(AWidget, Qt::Key_Tab);
      continue;
    }
    const qsizetype length =
        c.isHighSurrogate() && i + 1 < AText.size() && AText.at(i + 1).isLowSurrogate() ? 2 : 1;
    const QString character = AText.mid(i, length);
    QTest::sendKeyEvent(QTest::Click, AWidget, KeyFor(character), character, Qt::NoModifier);
    i += length - 1;
  }
}

// Where the keyboard's keys go: the focus widget, or, while the window is not active, the control
// that gets the focus once it is.
QWidget* KeyTarget(QWidget& AWindow) {
  QWidget* target = QApplication::focusWidget();
  if (target == nullptr || target->window() != &AWindow) target = AWindow.focusWidget();
  return target != nullptr ? target : &AWindow;
}

}  // namespace

namespace ui::test {

std::unique_ptr<NativeApplication> NewNativeApplication() {
  return std::make_unique<ui::qt::QtApplication>();
}

void Click(TButton& AButton) {
  QTest::mouseClick(QtOf<QtButton>(AButton.Native()).button(), Qt::LeftButton);
}

void SetText(TEdit& AEdit, const String& AText) {
  QLineEdit* edit = QtOf<QtEdit>(AEdit.Native()).edit();
  // Select everything and rub it out, then type: the box sees the edits a user would make.
  edit->selectAll();
  if (edit->hasSelectedText()) QTest::keyClick(edit, Qt::Key_Backspace);
  Type(edit, ToQString(AText));
}

void TypeInto(TMemo& AMemo, const String& AText) {
  QPlainTextEdit* editor = QtOf<QtMemo>(AMemo.Native()).editor();
  editor->moveCursor(QTextCursor::End);
  Type(editor, ToQString(AText));
}

void PasteInto(TMemo& AMemo, const String& AText) {
  QPlainTextEdit* editor = QtOf<QtMemo>(AMemo.Native()).editor();
  QApplication::clipboard()->setText(ToQString(AText));
  editor->moveCursor(QTextCursor::End);
  QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
}

int RefusedEdits(const TMemo& AMemo) {
  const auto* editor = dynamic_cast<const QtMemoEditor*>(QtOf<QtMemo>(AMemo.NativeMemo()).editor());
  if (editor == nullptr) throw std::logic_error("the memo has no editor of its own");
  return editor->Refusals();
}

bool PressTab(TForm& AForm) {
  QWidget& window = WindowOf(AForm);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  const bool handled = QApplication::sendEvent(KeyTarget(window), &press) && press.isAccepted();
  // The release goes to wherever the focus is now, as a keyboard's would.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QApplication::sendEvent(KeyTarget(window), &release);
  return handled;
}

void ShowAndWait(TForm& AForm) {
  QWidget& window = WindowOf(AForm);
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) {
    throw std::runtime_error("the window was not exposed in time");
  }
  // Activation gives the focus to the first control in the tab order, as a user would see it.
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) {
    throw std::runtime_error("the window was not activated in time");
  }
}

}  // namespace ui::test

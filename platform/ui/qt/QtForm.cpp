/*
 * Turns the form's calls into settings on one top-level window. Colour and font go into that
 * window's palette and font, which its child widgets inherit, so the controls need no calls of
 * their own. Each control is created as a child of the window, and the tab order is set later from
 * the finished list.
 */
#include "QtForm.h"

#include <QApplication>
#include <QByteArray>
#include <string>
#include <vector>

#include "QtButton.h"
#include "QtConvert.h"
#include "QtEdit.h"
#include "QtMemo.h"

namespace ui::qt {

QtForm::QtForm() : FWindow(std::make_unique<QtFormWindow>()) {}

// The controls are gone by now (the form destroys them first); deleting the window takes any
// widget still left on it.
QtForm::~QtForm() = default;

void QtForm::SetCaption(const String& ACaption) {
  FWindow->setWindowTitle(ToQString(ACaption));
}

String QtForm::Caption() const {
  return FromQString(FWindow->windowTitle());
}

void QtForm::SetClientSize(int AWidth, int AHeight) {
  FWindow->resize(AWidth, AHeight);
}

void QtForm::SetColor(TColor AColor) {
  // Starts from the window's current palette, so the text colours set by SetFont survive, as this
  // colour survives a later SetFont.
  QPalette palette = FWindow->palette();
  // Resolved against the application's palette: the window's own could hand back the colour an
  // earlier call put there.
  palette.setColor(QPalette::Window, ToQColor(AColor, QApplication::palette()));
  FWindow->setPalette(palette);
  FWindow->setAutoFillBackground(true);
}

void QtForm::SetFont(const TFont& AFont) {
  // Set on the window, the font reaches every child, present and future.
  FWindow->setFont(ToQFont(AFont));
  QPalette palette = FWindow->palette();
  const QPalette& theme = QApplication::palette();
  // Each role keeps its own theme colour for clWindowText, so button captions stay in the theme's
  // button text colour; ToQColor would give all three roles the same one. The Disabled group is
  // left alone, so disabled controls still look disabled.
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Active, role,
                     AFont.Color == clWindowText ? theme.color(QPalette::Active, role)
                                                 : ToQColor(AFont.Color, theme));
    palette.setColor(QPalette::Inactive, role,
                     AFont.Color == clWindowText ? theme.color(QPalette::Inactive, role)
                                                 : ToQColor(AFont.Color, theme));
  }
  FWindow->setPalette(palette);
}

void QtForm::SetIcon(const IconSource& AIcon) {
  std::vector<QByteArray> images;
  images.reserve(AIcon.Images.size());
  for (const std::string_view bytes : AIcon.Images) {
    // Copies the bytes, since the window decodes them only after its first frame.
    images.emplace_back(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  FWindow->SetIconImages(std::move(images));
}

std::unique_ptr<ui::NativeControl> QtForm::CreateButton(std::function<void()> AOnClick) {
  return std::make_unique<QtButton>(FWindow.get(), std::move(AOnClick));
}

std::unique_ptr<ui::NativeControl> QtForm::CreateEdit() {
  return std::make_unique<QtEdit>(FWindow.get());
}

std::unique_ptr<ui::NativeMemo> QtForm::CreateMemo() {
  return std::make_unique<QtMemo>(FWindow.get());
}

void QtForm::SetTabOrder(const std::vector<ui::NativeControl*>& AControls) {
  QWidget* previous = nullptr;
  QWidget* first = nullptr;
  for (ui::NativeControl* control : AControls) {
    // QtControl inherits its interface virtually, so only dynamic_cast can get back to it; a null
    // entry or a foreign control gives null and is skipped.
    auto* qtControl = dynamic_cast<QtControl*>(control);
    QWidget* widget = qtControl != nullptr ? qtControl->widget() : nullptr;
    if (widget == nullptr) continue;
    // Links neighbours pair by pair: A, null, B, C gives A to B, then B to C.
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    if (first == nullptr) first = widget;
    previous = widget;
  }
  // The window is not active yet: this makes the control its focus child, which takes the focus
  // once the window is activated.
  if (first != nullptr) first->setFocus(Qt::OtherFocusReason);
}

void QtForm::Show() {
  FWindow->show();
}

void QtForm::Hide() {
  FWindow->hide();
}

bool QtForm::Visible() const {
  return FWindow->isVisible();
}

void QtForm::SetOnCloseRequest(std::function<void()> AOnClose) {
  FWindow->SetOnCloseRequest(std::move(AOnClose));
}

}  // namespace ui::qt

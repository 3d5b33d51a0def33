#pragma once

#include <QWidget>
#include <functional>

namespace ui::qt {

// The form's top-level widget; its size is the form's client area. The window's close button
// only asks: the form decides, and its owner hides and destroys the window. Screen readers see
// it as a frame named by its title.
class QtFormWindow : public QWidget {
 public:
  QtFormWindow();

  void SetOnCloseRequest(std::function<void()> AOnClose) { FOnCloseRequest = std::move(AOnClose); }

 protected:
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  std::function<void()> FOnCloseRequest;
};

}  // namespace ui::qt

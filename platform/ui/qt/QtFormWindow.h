#pragma once

#include <QByteArray>
#include <QWidget>
#include <functional>
#include <vector>

#include "Check.h"

namespace ui::qt {

// The form's top-level widget; its size is the form's client area. The window's close button
// only asks: the form decides, and its owner hides and destroys the window. Screen readers see
// it as a frame named by its title.
class QtFormWindow : public QWidget {
 public:
  QtFormWindow();

  // Set once (checked).
  void SetOnCloseRequest(std::function<void()> AOnClose) {
    TC_CHECK(!FOnCloseRequest);
    FOnCloseRequest = std::move(AOnClose);
  }

  // The window's icon as encoded images (PNG), any sizes. They are decoded once the window has
  // first been drawn, so that its first frame never waits for them (on X11 every size goes into
  // the window's icon property at once); a window never shown never decodes them.
  void SetIconImages(std::vector<QByteArray> AImages);

 protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  void ApplyIcon();

  std::function<void()> FOnCloseRequest;
  std::vector<QByteArray> FIconImages;  // not yet decoded
  bool FDrawn = false;
};

}  // namespace ui::qt

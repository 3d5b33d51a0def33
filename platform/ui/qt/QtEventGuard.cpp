#include "QtEventGuard.h"

#include <QtGlobal>
#include <exception>

namespace ui::qt {

void CallFromEventLoop(const char* AWhat, const std::function<void()>& AProc) noexcept {
  if (!AProc) return;
  try {
    AProc();
  } catch (const std::exception& e) {
    qWarning("%s: unhandled exception: %s", AWhat, e.what());
  } catch (...) {
    qWarning("%s: unhandled exception of unknown type", AWhat);
  }
}

}  // namespace ui::qt

#include "QtEventGuard.h"

#include <QtGlobal>

#include "ExceptionReport.h"

namespace ui::qt {

namespace {

void ReportToQt(const char* AWhere, const char* AWhat) {
  qWarning("%s: unhandled exception: %s", AWhere, AWhat);
}

}  // namespace

void InstallExceptionReporter() noexcept {
  rtl::SetExceptionReporter(&ReportToQt);
}

}  // namespace ui::qt

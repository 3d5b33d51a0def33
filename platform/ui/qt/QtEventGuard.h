#pragma once

// Our callbacks run from inside Qt's event processing, which must never be unwound by an
// exception: this runs one and reports what it throws instead, through the runtime's one
// reporting point (rtl::ReportException), which the backend points at Qt's warning output.

#include <functional>

namespace ui::qt {

// Makes the runtime's exception reports Qt warnings. Called when the backend comes up.
void InstallExceptionReporter() noexcept;

void CallFromEventLoop(const char* AWhat, const std::function<void()>& AProc) noexcept;

}  // namespace ui::qt

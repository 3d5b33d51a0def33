#pragma once

// Our callbacks run from inside Qt's event processing through ui::CallFromEventLoop
// (EventLoopCall.h), which reports what they throw through the runtime's one reporting point;
// the backend points that at Qt's warning output.

#include "EventLoopCall.h"

namespace ui::qt {

// Makes the runtime's exception reports Qt warnings. Called when the backend comes up.
void InstallExceptionReporter() noexcept;

}  // namespace ui::qt

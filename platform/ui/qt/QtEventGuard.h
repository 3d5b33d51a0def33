#pragma once

// Our callbacks run from inside Qt's event processing, which must never be unwound by an
// exception: this runs one and reports what it throws instead.

#include <functional>

namespace ui::qt {

void CallFromEventLoop(const char* AWhat, const std::function<void()>& AProc) noexcept;

}  // namespace ui::qt

#pragma once

// The application object over the build's backend, initialised and holding the program's
// resources, as ProgramMain has it before it creates the main form.

#include <memory>
#include <utility>

#include "ProgramInfo.h"
#include "TApplication.h"
#include "UiTestDriver.h"

// ANative: the backend's application, or one that stands in for parts of it.
inline std::unique_ptr<TApplication> NewTestApplication(
    std::unique_ptr<ui::NativeApplication> ANative = ui::test::NewNativeApplication()) {
  auto application = std::make_unique<TApplication>(std::move(ANative));
  application->Initialize();
  application->SetProgramInfo(ProgramInfo());
  return application;
}

#pragma once

// The application object over the build's backend, initialised and holding the program's
// resources, as ProgramMain has it before it creates the main form.

#include <memory>

#include "ProgramInfo.h"
#include "TApplication.h"
#include "UiTestDriver.h"

inline std::unique_ptr<TApplication> NewTestApplication() {
  auto application = std::make_unique<TApplication>(ui::test::NewNativeApplication());
  application->Initialize();
  application->SetProgramInfo(ProgramInfo());
  return application;
}

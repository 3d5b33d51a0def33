#include "ProgramEntry.h"

#include "TApplication.h"

int RunProgram(std::unique_ptr<ui::NativeApplication> ANative) {
  auto application = std::make_unique<TApplication>(std::move(ANative));  // the global Application
  ProgramMain();
  application.reset();  // forms first, then the application; pending calls are discarded
  return 0;
}

#include "ProgramEntry.h"

#include <memory>

#include "TApplication.h"

int RunProgram() {
  auto application = std::make_unique<TApplication>();  // becomes the global Application
  ProgramMain();
  application.reset();  // forms first, then the application; pending calls are discarded
  return 0;
}

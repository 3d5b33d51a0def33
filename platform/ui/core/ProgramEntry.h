#pragma once

// The split between the platform's start-up and the program's own code.

#include <memory>

#include "NativeUi.h"

// Defined by the program: everything after the platform's own start-up (initialise the
// application, hand it the program's resources, create the forms, run).
void ProgramMain();

// Called by the backend's operating-system entry point once the platform's start-up is done, with
// the backend's application: makes the application object over it, runs ProgramMain, then
// destroys the application object (the tear-down described in TApplication.h). Returns the
// process's exit code.
int RunProgram(std::unique_ptr<ui::NativeApplication> ANative);

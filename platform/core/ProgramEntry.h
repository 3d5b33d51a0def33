#pragma once

// The split between the platform's start-up and the program's own code.

// Defined by the program: everything after the platform's own start-up (initialise the
// application, create the forms, run).
void ProgramMain();

// Called by the backend's operating-system entry point once the platform's start-up is done:
// creates the application object, runs ProgramMain, then destroys the application object (the
// tear-down described in TApplication.h). Returns the process's exit code.
int RunProgram();

#pragma once

// The split between the platform's start-up and a test program that drives real forms without
// GoogleTest (the stress program): the backend's test-program entry (ui_toolmain) does the same
// start-up as the form suites' main, then calls TestProgramMain. Tests only.

// Defined by the test program; its result is the process's exit code.
int TestProgramMain(int argc, char** argv);

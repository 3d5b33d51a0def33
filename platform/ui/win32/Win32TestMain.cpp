// main() of the form suites on Windows.

#include <gtest/gtest.h>

#include "Win32Support.h"

int main(int argc, char** argv) {
  // A crashing suite ends with its exit code instead of waiting behind a crash dialog (Wine's
  // included) that nobody will close.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

/*
 * Reports a failed check on stderr, then ends the process.
 */
#include "Check.h"

#include <cstdio>
#include <cstdlib>

namespace rtl {

void CheckFailed(const char* ACondition, const char* AFile, int ALine) noexcept {
  (void)std::fprintf(stderr, "%s:%d: check failed: %s\n", AFile, ALine, ACondition);
  (void)std::fflush(stderr);
  // Runs no destructors or atexit handlers.
  std::abort();
}

}  // namespace rtl

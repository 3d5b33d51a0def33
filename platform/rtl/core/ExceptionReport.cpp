/*
 * Passes the exception being handled, as text, to one process-wide reporter that can be swapped
 * atomically.
 */
#include "ExceptionReport.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace rtl {

namespace {

void ReportToStderr(const char* AWhere, const char* AWhat) {
  // A failed write has nowhere else to be reported.
  (void)std::fprintf(stderr, "%s: unhandled exception: %s\n", AWhere, AWhat);
}

std::atomic<TExceptionReporter> TheReporter{&ReportToStderr};

}  // namespace

void ReportException(const char* AWhere) noexcept {
  const TExceptionReporter reporter = TheReporter.load();
  try {
    try {
      // Rethrown only to learn its type; with no exception being handled this ends in
      // std::terminate.
      throw;
    } catch (const std::exception& e) {
      reporter(AWhere, e.what());
    } catch (...) {
      reporter(AWhere, "an exception of unknown type");
    }
  } catch (...) {
    // Bypasses the installed reporter, which may be what threw.
    ReportToStderr(AWhere, "an exception, and its report failed");  // out of memory, say
  }
}

TExceptionReporter SetExceptionReporter(TExceptionReporter AReporter) noexcept {
  // Null is never stored, so ReportException calls without a check.
  return TheReporter.exchange(AReporter != nullptr ? AReporter : &ReportToStderr);
}

}  // namespace rtl

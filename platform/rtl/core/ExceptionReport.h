#pragma once

// The one place where an exception that nobody can handle is reported and then dropped: what our
// callbacks throw into a message loop, and what a call served while a thread is being joined
// throws. The runtime cannot reach the UI, so by default a report is one line on stderr; a UI
// backend installs its own reporter when it comes up, and every such report then takes that path.

namespace rtl {

// AWhere names what was running ("main-thread call"); AWhat describes the exception.
using TExceptionReporter = void (*)(const char* AWhere, const char* AWhat);

// Call inside a catch block: describes the exception being handled and passes it to the reporter.
// Never throws.
void ReportException(const char* AWhere) noexcept;

// Installs AReporter (nullptr: the default, to stderr) and returns the previous one. Any thread;
// a report already under way finishes with the reporter it started with.
TExceptionReporter SetExceptionReporter(TExceptionReporter AReporter) noexcept;

}  // namespace rtl

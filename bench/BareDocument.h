#pragma once

// The toolkit's own text document without the log around it, as a reference for the log's
// appends: what the same lines cost a bare document at the same levels, in the same run.

#include <memory>
#include <span>

#include "String.h"

class BareDocument {
 public:
  // None where the platform has no such reference (Win32).
  static std::unique_ptr<BareDocument> Create();
  virtual ~BareDocument() = default;

  // ALevel - ABatch lines of ALines cycled, put in at once; then the microseconds per line of
  // ABatch more, each put in at the end with its line break, as the log puts them.
  virtual double AppendMicros(std::span<const String> ALines, int ALevel, int ABatch) = 0;
};

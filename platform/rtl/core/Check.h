#pragma once

// TC_CHECK(condition): a promise of the code, checked where the code relies on it.
//  - On in every build with the suites (TWINCOUNT_CHECKS, which follows TWINCOUNT_BUILD_TESTS
//    unless set): a condition that is false prints the condition, file and line to stderr and
//    aborts. A broken promise is a defect of the program, never an error to recover from.
//  - Off in a build without the suites (the app preset, which the Debian package ships): the
//    condition is compiled but never evaluated, so it must have no effect of its own. The win32
//    preset builds the suites, so the Windows package keeps its checks: each costs a few
//    instructions where it runs, a handful of times a run, never per step of a count.

namespace rtl {

inline constexpr bool kChecks = TWINCOUNT_CHECKS != 0;

[[noreturn]] void CheckFailed(const char* ACondition, const char* AFile, int ALine) noexcept;

}  // namespace rtl

// A macro, so that the message can name the condition and where it is written.
// NOLINTNEXTLINE(cppcoreguidelines-macro-usage)
#define TC_CHECK(ACondition)                                                  \
  do {                                                                        \
    if constexpr (::rtl::kChecks) {                                           \
      if (!(ACondition)) ::rtl::CheckFailed(#ACondition, __FILE__, __LINE__); \
    }                                                                         \
  } while (false)

// Linux/POSIX services for the portable runtime.

#include <sys/prctl.h>
#include <sys/random.h>
#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

#include "OsServices.h"

namespace os {

bool RandomBytes(void* ABuffer, std::size_t ASize) {
  auto* out = static_cast<unsigned char*>(ABuffer);
  while (ASize > 0) {
    const ssize_t n = getrandom(out, ASize, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    out += n;
    ASize -= static_cast<std::size_t>(n);
  }
  return true;
}

void SleepUntil(std::chrono::steady_clock::time_point ADeadline) {
  // The default 50 us timer slack would be added to every 1 ms pause; a thread that pauses asks
  // for the finest slack once.
  thread_local const bool slackSet = prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) == 0;
  (void)slackSet;

  // steady_clock is CLOCK_MONOTONIC here; an absolute wake-up keeps late wake-ups from adding up.
  const auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(ADeadline.time_since_epoch());
  timespec target{};
  target.tv_sec = static_cast<time_t>(ns.count() / 1'000'000'000);
  target.tv_nsec = static_cast<long>(ns.count() % 1'000'000'000);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &target, nullptr) == EINTR) {
  }
}

}  // namespace os

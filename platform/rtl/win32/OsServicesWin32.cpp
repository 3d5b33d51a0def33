// Randomness and pacing over Win32.

#include "WindowsApi.h"
// Needs windows.h first.
#include <mmsystem.h>
#include <ntsecapi.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <iterator>

#include "OsServices.h"

namespace os {

// RtlGenRandom (advapi32's SystemFunction036) is the system's own generator, in a library every
// windowed program has loaded anyway; bcrypt would be one more to load at start-up.
bool RandomBytes(void* ABuffer, std::size_t ASize) {
  auto* bytes = static_cast<unsigned char*>(ABuffer);
  while (ASize > 0) {
    const auto chunk = static_cast<ULONG>(std::min<std::size_t>(ASize, ULONG_MAX));
    if (RtlGenRandom(bytes, chunk) == FALSE) {
      return false;
    }
    bytes += chunk;
    ASize -= chunk;
  }
  return true;
}

// Pacing. Workers pause towards deadlines 1 ms apart, and a step that starts after its deadline
// restarts the cadence from "now", so each wake-up must come well under 1 ms after its deadline or
// the steps stretch. How to get that depends on what we run on:
//  - Wine serves waits on objects (timers, events) in wineserver with timeouts rounded up to whole
//    milliseconds, which wakes us 0.1-1.1 ms late (a 1000-step run took 1.12-1.16 x 1000 ms), while
//    its NtDelayExecution sleeps inside the process to the microsecond (1.003 x). Its
//    timeBeginPeriod does nothing.
//  - Windows 10 1803 and later have high-resolution waitable timers: precise expiry without
//    touching the system-wide timer resolution.
//  - Older Windows tick every ~15.6 ms by default; a plain waitable timer is used with the
//    resolution raised to 1 ms, only for the length of each pause (see PeriodGuard).
// Due times are relative, so a change of the wall clock cannot stretch a pause. steady_clock is
// QueryPerformanceCounter here, and timers run on the interrupt clock, so a pause can end a little
// before the steady deadline; SleepUntil then waits again for the rest.
namespace {

// Not in mingw-w64's headers yet; the value is Windows' own. Older systems reject the flag.
constexpr DWORD kHighResolutionTimer = 0x00000002;  // CREATE_WAITABLE_TIMER_HIGH_RESOLUTION

using NtDelayExecutionFn = LONG(NTAPI*)(BOOLEAN AAlertable, PLARGE_INTEGER AInterval);

struct PauseMethod {
  NtDelayExecutionFn WineDelay = nullptr;
  bool HighResolutionTimers = false;
};

const PauseMethod& ThePauseMethod() {
  static const PauseMethod method = [] {
    PauseMethod m;
    if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
      if (GetProcAddress(ntdll, "wine_get_version") != nullptr) {
        m.WineDelay = std::bit_cast<NtDelayExecutionFn>(GetProcAddress(ntdll, "NtDelayExecution"));
      }
    }
    if (HANDLE probe = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer,
                                              TIMER_MODIFY_STATE | SYNCHRONIZE)) {
      m.HighResolutionTimers = true;
      CloseHandle(probe);
    }
    return m;
  }();
  return method;
}

// One timer per pausing thread, made on its first pause and closed when the thread ends.
class ThreadTimer {
 public:
  ThreadTimer() = default;
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
  ~ThreadTimer() {
    if (FHandle != nullptr) {
      CloseHandle(FHandle);
    }
  }

  HANDLE Get(bool AHighResolution) {
    if (FHandle == nullptr) {
      FHandle = CreateWaitableTimerExW(nullptr, nullptr, AHighResolution ? kHighResolutionTimer : 0,
                                       TIMER_MODIFY_STATE | SYNCHRONIZE);
    }
    return FHandle;
  }

 private:
  HANDLE FHandle = nullptr;
};

thread_local ThreadTimer tTimer;

// timeBeginPeriod and timeEndPeriod come from winmm, loaded from the system folder on the first
// pause that needs them: only old Windows does, so no other system loads it.
struct PeriodApi {
  using Fn = decltype(&timeBeginPeriod);
  Fn Begin = nullptr;
  Fn End = nullptr;
};

const PeriodApi& ThePeriodApi() {
  static const PeriodApi api = [] {
    PeriodApi a;
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    constexpr wchar_t kName[] = L"\\winmm.dll";
    if (length == 0 || length + std::size(kName) > MAX_PATH) return a;
    std::copy(std::begin(kName), std::end(kName), path + length);
    // Kept loaded for the rest of the process, as an import would be.
    if (HMODULE winmm = LoadLibraryW(path)) {
      a.Begin = std::bit_cast<PeriodApi::Fn>(GetProcAddress(winmm, "timeBeginPeriod"));
      a.End = std::bit_cast<PeriodApi::Fn>(GetProcAddress(winmm, "timeEndPeriod"));
      if (a.Begin == nullptr || a.End == nullptr) a = PeriodApi{};
    }
    return a;
  }();
  return api;
}

// Holds a 1 ms system timer resolution while the thread is inside one SleepUntil. The resolution
// is system-wide and costs power, so it is raised only while some thread is actually pausing and
// never left raised by an idle program; the runtime cannot see where a run of pauses ends, so each
// pause ends its own request. That stays cheap: winmm counts the requests and changes the clock
// only when the lowest period asked for changes, so overlapping pauses of several workers share
// one raise, and the kernel applies a change at its next clock tick, by when a worker's next pause,
// microseconds later, has asked again.
class PeriodGuard {
 public:
  explicit PeriodGuard(bool ANeeded)
      : FActive(ANeeded && ThePeriodApi().Begin != nullptr &&
                ThePeriodApi().Begin(1) == TIMERR_NOERROR) {}
  ~PeriodGuard() {
    if (FActive) {
      ThePeriodApi().End(1);
    }
  }
  PeriodGuard(const PeriodGuard&) = delete;
  PeriodGuard& operator=(const PeriodGuard&) = delete;

 private:
  bool FActive;
};

using Ticks100ns = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;

void PauseFor(const PauseMethod& AMethod, std::chrono::steady_clock::duration ARemaining) {
  LARGE_INTEGER interval;
  interval.QuadPart = -std::chrono::ceil<Ticks100ns>(ARemaining).count();  // negative: relative
  if (AMethod.WineDelay != nullptr) {
    AMethod.WineDelay(FALSE, &interval);
    return;
  }
  HANDLE timer = tTimer.Get(AMethod.HighResolutionTimers);
  if (timer != nullptr && SetWaitableTimer(timer, &interval, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(timer, INFINITE);
    return;
  }
  // No timer to be had: whole milliseconds, rounded up so the loop does not spin; INFINITE is
  // no duration.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(ARemaining).count();
  Sleep(static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1)));
}

}  // namespace

void SleepUntil(std::chrono::steady_clock::time_point ADeadline) {
  auto now = std::chrono::steady_clock::now();
  if (now >= ADeadline) {
    return;
  }
  const PauseMethod& method = ThePauseMethod();
  const PeriodGuard period(method.WineDelay == nullptr && !method.HighResolutionTimers);
  do {
    PauseFor(method, ADeadline - now);
    now = std::chrono::steady_clock::now();
  } while (now < ADeadline);
}

}  // namespace os

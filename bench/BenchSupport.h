#pragma once

// Helpers shared by the benchmarks; nothing here needs Google Benchmark or Qt, so bench_pacing
// can use it in its standalone (Windows) form too.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::duration ADuration) {
  return std::chrono::duration<double>(ADuration).count();
}

// A wrong result must not pass as a figure: stop the whole program.
[[noreturn]] inline void Fail(const std::string& AWhat) {
  // Whether the message got out changes nothing: the program ends either way.
  (void)std::fprintf(stderr, "BENCHMARK FAILED: %s\n", AWhat.c_str());
  (void)std::fflush(stderr);
  std::abort();
}

// Nearest-rank percentile, AFraction in [0, 1].
inline double Percentile(std::vector<double> AValues, double AFraction) {
  if (AValues.empty()) return 0;
  // The product is never negative, so adding a half and truncating rounds it to nearest.
  const auto k =  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
      static_cast<std::size_t>(AFraction * static_cast<double>(AValues.size() - 1) + 0.5);
  std::nth_element(AValues.begin(), AValues.begin() + static_cast<std::ptrdiff_t>(k),
                   AValues.end());
  return AValues[k];
}
inline double Median(std::vector<double> AValues) {
  if (AValues.empty()) return 0;
  std::sort(AValues.begin(), AValues.end());
  const std::size_t mid = AValues.size() / 2;
  return AValues.size() % 2 != 0 ? AValues[mid] : (AValues[mid - 1] + AValues[mid]) / 2;
}

// One value per repetition under a key, for the side-by-side summary printed after the run.
inline std::map<std::string, std::vector<double>>& Samples() {
  static std::map<std::string, std::vector<double>> samples;
  return samples;
}
inline void Record(const std::string& AKey, double AValue) {
  Samples()[AKey].push_back(AValue);
}
inline std::optional<double> MedianOf(const std::string& AKey) {
  const auto it = Samples().find(AKey);
  if (it == Samples().end() || it->second.empty()) return std::nullopt;
  return Median(it->second);
}
inline const char* Verdict(bool AMet) {
  return AMet ? "met" : "NOT MET";
}

// Google Benchmark's arguments, null-terminated, with this program's defaults in front (the last
// setting wins, so the command line overrides them): ARepetitions repetitions of each benchmark,
// interleaved, so drift of a noisy machine spreads over all of them instead of favouring whichever
// ran first.
inline std::vector<char*> WithDefaults(int argc, char** argv, int ARepetitions) {
  static std::string repetitions;
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  repetitions = "--benchmark_repetitions=" + std::to_string(ARepetitions);
  std::vector<char*> args(argv, argv + argc);
  const auto front = args.begin() + (argc > 0 ? 1 : 0);
  args.insert(front, {interleave, repetitions.data()});
  args.push_back(nullptr);  // argv[argc]
  return args;
}

// Threads whose bodies start together: the constructor returns once every thread is ready, so
// thread creation stays outside the measured span; Release lets them all go.
// A count-down latch on a mutex and a condition variable. (std::latch waits with
// std::atomic::wait, which in this GCC's library can miss a wake-up where the system has no futex,
// as on Windows: a crew under Wine hung in it.)
class Latch {
 public:
  explicit Latch(int ACount) : FCount(ACount) {}
  void CountDown() {
    std::lock_guard guard(FLock);
    if (--FCount == 0) FZero.notify_all();
  }
  void Wait() {
    std::unique_lock guard(FLock);
    FZero.wait(guard, [this] { return FCount <= 0; });
  }

 private:
  std::mutex FLock;  // guards FCount
  std::condition_variable FZero;
  int FCount;
};

class Crew {
 public:
  template <class Body>  // void(int AIndex)
  Crew(int ACount, Body ABody) : FReady(ACount) {
    for (int i = 0; i < ACount; ++i) {
      FThreads.emplace_back([this, i, ABody] {
        FReady.CountDown();
        FGo.Wait();
        ABody(i);
      });
    }
    FReady.Wait();
  }
  ~Crew() {
    Release();
    for (std::thread& t : FThreads) t.join();
  }
  Crew(const Crew&) = delete;
  Crew& operator=(const Crew&) = delete;

  void Release() {
    if (!FReleased.exchange(true)) FGo.CountDown();
  }
  void Join() {
    Release();
    for (std::thread& t : FThreads) t.join();
    FThreads.clear();
  }

 private:
  Latch FReady;
  Latch FGo{1};
  std::atomic<bool> FReleased{false};
  std::vector<std::thread> FThreads;
};

// Each producer's calls must arrive in the order it posted them: 0, 1, 2, ...
class OrderCheck {
 public:
  explicit OrderCheck(int AProducers) : FNext(static_cast<std::size_t>(AProducers), 0) {}
  void Receive(int AProducer, std::int64_t ASeq) {
    std::int64_t& next = FNext[static_cast<std::size_t>(AProducer)];
    if (ASeq != next) {
      Fail("producer " + std::to_string(AProducer) + ": call " + std::to_string(ASeq) +
           " arrived where call " + std::to_string(next) + " was due");
    }
    ++next;
    ++FReceived;
  }
  std::int64_t Received() const { return FReceived; }

 private:
  std::vector<std::int64_t> FNext;
  std::int64_t FReceived = 0;
};

}  // namespace bench

// bench_pacing: the wall time of one run of N 1 ms steps on two TWorkThread workers (real-time
// clock, the run's own 1 ms cadence) started at once, as a ratio to N ms; beside it the same two
// runs paced by a plain relative std::this_thread::sleep_for(1ms) per step.
//
// With Google Benchmark it is an ordinary benchmark program; without it (the Windows cross build)
// a small main runs the same repetitions and prints the same summary, so it runs under Wine.

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "BenchSupport.h"
#include "uWorkThread.h"

#ifndef TWINCOUNT_BENCH_STANDALONE
#include <benchmark/benchmark.h>
#endif

using namespace bench;

namespace {

constexpr std::int32_t kSteps = 1000;
constexpr int kRepetitions = 5;  // default; --benchmark_repetitions overrides
constexpr const char* kWorkers = "TWorkThread";
constexpr const char* kPlain = "sleep_for";

double Ratio(double ASeconds) {
  return ASeconds * 1000.0 / kSteps;
}

// Counts wsOver reports, called on the workers' threads.
struct Finish {
  std::mutex lock;
  std::condition_variable done;
  int overs = 0;
  void OnStatus(TWorkThread*, TWorkStatus AStatus) {
    if (AStatus != wsOver) return;
    {
      std::lock_guard guard(lock);
      ++overs;
    }
    done.notify_all();
  }
};

// Two idle workers, made before the clock starts, as the program makes them at start-up.
struct Workers {
  Workers() {
    for (auto& w : all) {
      w = TWorkThread::Create();
      w->SetNum(kSteps);
      w->SetOnWorkStatus(TOnWorkStatus::Of<&Finish::OnStatus>(&finish));
    }
  }
  double Run() {
    {
      std::lock_guard guard(finish.lock);
      finish.overs = 0;
    }
    const Clock::time_point start = Clock::now();
    for (auto& w : all) w->StartWork();
    std::unique_lock guard(finish.lock);
    finish.done.wait(guard, [this] { return finish.overs == 2; });
    const double seconds = Seconds(Clock::now() - start);
    const std::int32_t expected = kSteps * (kSteps + 1) / 2;
    for (auto& w : all) {
      if (w->Sum() != expected) Fail("a worker summed " + std::to_string(w->Sum()));
    }
    return seconds;
  }
  Finish finish;
  std::unique_ptr<TWorkThread> all[2];
};

double RunPlain() {
  Crew crew(2, [](int) {
    std::int32_t sum = 0;
    for (std::int32_t i = 1; i <= kSteps; ++i) {
      sum += i;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (sum != kSteps * (kSteps + 1) / 2) Fail("plain sum");
  });
  const Clock::time_point start = Clock::now();
  crew.Join();
  return Seconds(Clock::now() - start);
}

void PrintSummary() {
  const auto workers = MedianOf(kWorkers);
  const auto plain = MedianOf(kPlain);
  std::printf(
      "\nN = %d steps on 2 threads, wall time / N ms, median of this run (%u hardware threads):\n",
      kSteps, std::thread::hardware_concurrency());
  if (workers) {
    std::printf("  TWorkThread (run cadence)         ratio %.4f  (target <= 1.01: %s)\n", *workers,
                Verdict(*workers <= 1.01));
  }
  if (plain) std::printf("  std::this_thread::sleep_for(1ms)  ratio %.4f\n", *plain);
}

}  // namespace

#ifdef TWINCOUNT_BENCH_STANDALONE

int main() {
  Workers workers;
  for (int i = 0; i < kRepetitions; ++i) {  // interleaved, so drift hits both alike
    Record(kWorkers, Ratio(workers.Run()));
    Record(kPlain, Ratio(RunPlain()));
  }
  PrintSummary();
  return 0;
}

#else

namespace {

void Report(benchmark::State& AState, const char* AKey, double ASeconds) {
  AState.SetIterationTime(ASeconds);
  AState.counters["ratio"] = Ratio(ASeconds);
  Record(AKey, Ratio(ASeconds));
}

void BM_Workers(benchmark::State& AState) {
  Workers workers;
  for (auto _ : AState) Report(AState, kWorkers, workers.Run());
}

void BM_Plain(benchmark::State& AState) {
  for (auto _ : AState) Report(AState, kPlain, RunPlain());
}

}  // namespace

BENCHMARK(BM_Workers)
    ->Name("pacing/TWorkThread")
    ->UseManualTime()
    ->Iterations(1)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plain)
    ->Name("pacing/sleep_for")
    ->UseManualTime()
    ->Iterations(1)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  std::vector<char*> args = WithDefaults(argc, argv, kRepetitions);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}

#endif

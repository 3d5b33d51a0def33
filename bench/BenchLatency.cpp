// bench_latency: one producer posts a call every 1 ms (absolute deadlines) to a main thread that
// blocks while idle; each call carries the steady-clock time of its post, and the main thread
// records how long after that it ran. Median and 99th percentile, our queue beside Qt's.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <string>

#include "BenchSupport.h"
#include "Routes.h"

using namespace bench;

namespace {

constexpr std::int64_t kPosts = 2000;
constexpr auto kPeriod = std::chrono::milliseconds(1);
constexpr int kRepetitions = 7;  // default; --benchmark_repetitions overrides
constexpr Route kRoutes[] = {Route::Loop, Route::ServeUntil, Route::QtHosted, Route::Qt};

struct Sink {
  explicit Sink(Channel& AChannel) : channel(AChannel) { micros.reserve(kPosts); }
  void Receive(std::int64_t ASeq, Clock::time_point APosted) {
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - APosted).count());
    order.Receive(0, ASeq);
    if (order.Received() == kPosts) channel.Finish();
  }
  Channel& channel;
  OrderCheck order{1};
  std::vector<double> micros;
};

// One run; returns the latencies in microseconds.
std::vector<double> Measure(Route ARoute) {
  Channel channel(ARoute);
  Sink sink(channel);
  Crew producer(1, [&channel, &sink](int) {
    Clock::time_point next = Clock::now();
    for (std::int64_t seq = 0; seq < kPosts; ++seq) {
      next += kPeriod;
      std::this_thread::sleep_until(next);
      channel.Post([&sink, seq, posted = Clock::now()] { sink.Receive(seq, posted); });
    }
  });
  producer.Release();
  channel.Drain();
  return std::move(sink.micros);
}

void Register() {
  for (const Route route : kRoutes) {
    const std::string key = RouteName(route);
    benchmark::RegisterBenchmark(("latency/" + key).c_str(),
                                 [route, key](benchmark::State& AState) {
                                   for (auto _ : AState) {
                                     const std::vector<double> micros = Measure(route);
                                     const double p50 = Median(micros);
                                     const double p99 = Percentile(micros, 0.99);
                                     AState.counters["p50_us"] = p50;
                                     AState.counters["p99_us"] = p99;
                                     Record(key + "/p50", p50);
                                     Record(key + "/p99", p99);
                                   }
                                 })
        ->Iterations(1)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
  }
}

// The upper quartile of Qt's repetitions. A route that wakes as fast as Qt's lands anywhere among
// Qt's own repetitions, and missed Qt's median in about half the runs; the slowest repetition
// would let one disturbed by the machine excuse anything. So "no worse than Qt" is judged
// against the quartile.
std::optional<double> UpperQuartileOf(const std::string& AKey) {
  const auto it = Samples().find(AKey);
  if (it == Samples().end() || it->second.empty()) return std::nullopt;
  return Percentile(it->second, 0.75);
}

void PrintSummary() {
  std::printf("\nSide by side, medians over repetitions of this run (on %d of %u CPUs):\n",
              CpusAllowed(), std::thread::hardware_concurrency());
  const auto qt50 = MedianOf("qt/p50");
  const auto qt99 = MedianOf("qt/p99");
  const auto qtQuartile50 = UpperQuartileOf("qt/p50");
  const auto qtQuartile99 = UpperQuartileOf("qt/p99");
  for (const Route route : kRoutes) {
    const std::string key = RouteName(route);
    const auto p50 = MedianOf(key + "/p50");
    const auto p99 = MedianOf(key + "/p99");
    if (!p50 || !p99) continue;
    std::printf("  %-16s median %7.1f us  p99 %7.1f us", key.c_str(), *p50, *p99);
    if (qt50 && qt99 && qtQuartile50 && qtQuartile99 && route != Route::Qt) {
      std::printf("  %.2f / %.2f x Qt (target within Qt's upper quartile, %.2f / %.2f x: %s)",
                  *p50 / *qt50, *p99 / *qt99, *qtQuartile50 / *qt50, *qtQuartile99 / *qt99,
                  Verdict(*p50 <= *qtQuartile50 && *p99 <= *qtQuartile99));
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<char*> args = WithDefaults(argc, argv, kRepetitions);
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}

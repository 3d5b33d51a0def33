// bench_latency: one producer posts a call every 1 ms (absolute deadlines) to a main thread that
// blocks while idle; each call carries the steady-clock time of its post, and the main thread
// records how long after that it ran. Median and 99th percentile, our queue beside Qt's.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>

#include "BenchSupport.h"
#include "Routes.h"

using namespace bench;

namespace {

constexpr std::int64_t kPosts = 2000;
constexpr auto kPeriod = std::chrono::milliseconds(1);
// Default; --benchmark_repetitions overrides. Enough pairs for the sign test at the shared chance
// below to tell a route slower in nearly all of them (14 of 15).
constexpr int kRepetitions = 15;
constexpr Route kRoutes[] = {Route::Loop, Route::ServeUntil, Route::QtHosted, Route::Qt};

struct Sink {
  // Room for every sample is reserved up front, so no reallocation lands between two timed calls.
  explicit Sink(Channel& AChannel) : channel(AChannel) { micros.reserve(kPosts); }
  void Receive(std::int64_t ASeq, Clock::time_point APosted) {
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - APosted).count());
    order.Receive(0, ASeq);
    // OrderCheck aborts on a gap or a repeat, so reaching kPosts means calls 0 to 1999 each
    // arrived once, in order.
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
  // Declared last, so its destructor joins the thread before the sink and channel it refers to are
  // destroyed.
  Crew producer(1, [&channel, &sink](int) {
    Clock::time_point next = Clock::now();
    for (std::int64_t seq = 0; seq < kPosts; ++seq) {
      // Steps from the previous deadline, not from now: a wake-up at 5.2 ms still leaves the next
      // deadline at 6 ms, so lateness does not add up.
      next += kPeriod;
      std::this_thread::sleep_until(next);
      // The time is taken after the sleep, which keeps a late wake-up out of the latency.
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
                                     const Clock::time_point start = Clock::now();
                                     const std::vector<double> micros = Measure(route);
                                     const Clock::time_point middle =
                                         start + (Clock::now() - start) / 2;
                                     const double p50 = Median(micros);
                                     const double p99 = Percentile(micros, 0.99);
                                     AState.counters["p50_us"] = p50;
                                     AState.counters["p99_us"] = p99;
                                     Record(key + "/p50", p50);
                                     Record(key + "/p99", p99);
                                     // When it ran, to pair it with Qt's repetition nearest in time
                                     // (see AgainstQt).
                                     Record(key + "/at", Seconds(middle.time_since_epoch()));
                                   }
                                 })
        ->Iterations(1)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
  }
}

// "No worse than Qt": each of our repetitions is set against Qt's nearest in time, and ours is
// worse when it is slower in more of those pairs than chance allows (one-sided sign test, p below
// kChanceEach) by more than kTolerance (the median of the paired ratios). Every route wakes a
// blocked thread, about 20 us on a few pinned cores of this machine, and Qt's own repetitions of
// one run spread by up to a quarter in their medians and by most of it in their 99th
// percentiles, so a single comparison with one figure of Qt's (its median, its upper quartile)
// failed in a third of the runs. The route through Qt's loop is Qt's own wake-up and then one
// more event, ours: about 1 % slower than Qt's in every pair, which is real, and which the
// tolerance allows.
// A run makes one such judgement per route and figure (median, 99th percentile), and a run whose
// routes are no slower than Qt's is to fail by chance in at most 1 % of runs, so the chance is
// shared among them (Bonferroni). Each judged at 5 % of 7 pairs, about one run in 20 failed so.
constexpr double kTolerance = 1.05;
constexpr double kChance = 0.01;
constexpr int kJudgements = 2 * (static_cast<int>(std::size(kRoutes)) - 1);
constexpr double kChanceEach = kChance / kJudgements;

struct Paired {
  double ratio50;  // median of the paired ratios
  double ratio99;
  int worse50;  // pairs in which ours was slower
  int worse99;
  int pairs;
};
std::optional<Paired> AgainstQt(Route ARoute) {
  const std::string key = RouteName(ARoute);
  const std::string qt = RouteName(Route::Qt);
  const std::vector<double>& at = Samples()[key + "/at"];
  const std::vector<double>& qtAt = Samples()[qt + "/at"];
  if (at.empty() || qtAt.empty()) return std::nullopt;
  Paired paired{0, 0, 0, 0, static_cast<int>(at.size())};
  std::vector<double> ratios50;
  std::vector<double> ratios99;
  for (std::size_t i = 0; i < at.size(); ++i) {
    std::size_t partner = 0;
    for (std::size_t j = 1; j < qtAt.size(); ++j) {
      if (std::abs(qtAt[j] - at[i]) < std::abs(qtAt[partner] - at[i])) partner = j;
    }
    const double ours50 = Samples()[key + "/p50"][i];
    const double ours99 = Samples()[key + "/p99"][i];
    const double qt50 = Samples()[qt + "/p50"][partner];
    const double qt99 = Samples()[qt + "/p99"][partner];
    ratios50.push_back(ours50 / qt50);
    ratios99.push_back(ours99 / qt99);
    paired.worse50 += ours50 > qt50 ? 1 : 0;
    paired.worse99 += ours99 > qt99 ? 1 : 0;
  }
  paired.ratio50 = Median(ratios50);
  paired.ratio99 = Median(ratios99);
  return paired;
}

// The chance of at least AWorse of APairs coin tosses coming up "worse".
double SignTestP(int AWorse, int APairs) {
  double p = 0;
  for (int k = AWorse; k <= APairs; ++k) {
    double term = std::pow(0.5, APairs);
    for (int i = 0; i < k; ++i) term *= static_cast<double>(APairs - i) / (i + 1);
    p += term;
  }
  return p;
}

void PrintSummary() {
  std::printf("\nSide by side, medians over repetitions of this run (on %d of %u CPUs):\n",
              CpusAllowed(), std::thread::hardware_concurrency());
  std::printf(
      "  (paired: the median ratio of one repetition to Qt's nearest in time; worse: in how many "
      "pairs ours was slower; target: not slower by more than %.0f %% in more pairs than chance "
      "allows, p < %.2f over the run's %d judgements, %.4f each)\n",
      (kTolerance - 1) * 100, kChance, kJudgements, kChanceEach);
  for (const Route route : kRoutes) {
    const std::string key = RouteName(route);
    const auto p50 = MedianOf(key + "/p50");
    const auto p99 = MedianOf(key + "/p99");
    if (!p50 || !p99) continue;
    std::printf("  %-16s median %7.1f us  p99 %7.1f us", key.c_str(), *p50, *p99);
    const auto paired = route != Route::Qt ? AgainstQt(route) : std::nullopt;
    if (paired) {
      const bool worse50 =
          SignTestP(paired->worse50, paired->pairs) < kChanceEach && paired->ratio50 > kTolerance;
      const bool worse99 =
          SignTestP(paired->worse99, paired->pairs) < kChanceEach && paired->ratio99 > kTolerance;
      std::printf("  paired %.2f / %.2f x Qt, worse %d / %d of %d (target: %s)", paired->ratio50,
                  paired->ratio99, paired->worse50, paired->worse99, paired->pairs,
                  Verdict(!worse50 && !worse99));
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<char*> args = WithDefaults(argc, argv, kRepetitions);
  // Leaves out the terminating null that WithDefaults appends.
  int count = static_cast<int>(args.size()) - 1;
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  return 0;
}

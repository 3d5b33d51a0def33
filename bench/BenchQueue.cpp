// bench_queue: a flood of short text calls from 2 and 8 producer threads into the main thread,
// through our call queue and through Qt's queued invocation: calls per second, and the peak
// memory of the flood at 8 producers, each measured in a child process of its own.
//
//   bench_queue                         all benchmarks, then the side-by-side summary
//   bench_queue --memory-child <route|payload> <scenario>
//       one flood (or the payload alone) in this process; prints "<baseline KiB> <peak KiB>".
//       The memory benchmarks run it as a child.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>

#include "BenchSupport.h"
#include "Routes.h"
#include "String.h"

using namespace bench;

namespace {

constexpr std::int64_t kCallsPerProducer = 200'000;
constexpr int kMemoryProducers = 8;
constexpr int kRepetitions = 9;                      // default; --benchmark_repetitions overrides
constexpr std::u16string_view kText = u"1:Num:100";  // too long for the string's inline buffer
constexpr Route kRoutes[] = {Route::Loop, Route::ServeUntil, Route::QtHosted, Route::Qt};

// The main thread's end: checks order and contents, and ends the drain with the last call.
struct Sink {
  Sink(Channel& AChannel, int AProducers)
      : channel(AChannel), order(AProducers), total(AProducers * kCallsPerProducer) {}
  void Receive(int AProducer, std::int64_t ASeq, const String& AText) {
    chars += AText.size();
    order.Receive(AProducer, ASeq);
    if (order.Received() == total) channel.Finish();
  }
  Channel& channel;
  OrderCheck order;
  const std::int64_t total;
  std::size_t chars = 0;
};

// One flood; returns the seconds from releasing the producers to the last call having run.
// AAllPending: the main thread starts draining only once everything is posted (a busy GUI thread),
// so the peak holds every call at once.
double Flood(Route ARoute, int AProducers, bool AAllPending = false) {
  Channel channel(ARoute);
  Sink sink(channel, AProducers);
  Crew crew(AProducers, [&channel, &sink](int AProducer) {
    for (std::int64_t seq = 0; seq < kCallsPerProducer; ++seq) {
      channel.Post(
          [&sink, AProducer, seq, text = String(kText)] { sink.Receive(AProducer, seq, text); });
    }
  });
  const Clock::time_point start = Clock::now();
  crew.Release();
  if (AAllPending) crew.Join();
  channel.Drain();
  const double seconds = Seconds(Clock::now() - start);
  if (sink.chars != static_cast<std::size_t>(sink.total) * kText.size()) {
    Fail("text lost on the way");
  }
  return seconds;
}

long ResidentKiB() {
  long pages = 0;
  long resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    // The kernel's own two numbers; a line that does not parse counts as nothing resident.
    // NOLINTNEXTLINE(cert-err34-c)
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    (void)std::fclose(f);  // read only: nothing is lost if closing fails
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The memory scenarios at 8 producers, each run in a child process of its own (ru_maxrss is
// process-wide and never goes down):
//  - "flood": the throughput flood, the main thread draining while the producers post;
//  - "all_pending": the main thread drains only once every call is posted.
constexpr const char* kScenarios[] = {"flood", "all_pending"};

// Child side: the baseline is the resident size just before the flood; the peak is the process's
// high-water mark after it (ru_maxrss, KiB on Linux).
int MemoryChild(std::string_view AWhat, std::string_view AScenario) {
  const long baseline = ResidentKiB();
  if (AWhat == "payload") {
    // The posted text objects alone: the string objects and their heap blocks.
    std::vector<String> payload;
    payload.reserve(kMemoryProducers * kCallsPerProducer);
    for (std::int64_t i = 0; i < kMemoryProducers * kCallsPerProducer; ++i) {
      payload.emplace_back(kText);
    }
    benchmark::DoNotOptimize(payload.data());
  } else {
    const Route* route = std::find_if(std::begin(kRoutes), std::end(kRoutes),
                                      [AWhat](Route r) { return AWhat == RouteName(r); });
    if (route == std::end(kRoutes)) Fail("unknown memory child " + std::string(AWhat));
    Flood(*route, kMemoryProducers, AScenario == "all_pending");
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // glibc declares rusage's fields inside unions (one member each).
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-union-access)
  std::printf("%ld %ld\n", baseline, usage.ru_maxrss);
  return 0;
}

// Parent side: MiB from the baseline to the peak of one child.
double PeakAboveBaselineMiB(const std::string& AWhat, const std::string& AScenario) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string command = "'" + self + "' --memory-child " + AWhat + " " + AScenario;
  // This very program, by its own path (quoted), with fixed arguments.
  FILE* child = popen(command.c_str(), "r");  // NOLINT(cert-env33-c)
  if (child == nullptr) Fail("cannot start " + command);
  long baseline = 0;
  long peak = 0;
  // The two numbers the child printed above; a line that does not parse fails the run.
  const bool parsed = std::fscanf(child, "%ld %ld", &baseline, &peak) == 2;  // NOLINT(cert-err34-c)
  if (pclose(child) != 0 || !parsed) Fail(command + " failed");
  return static_cast<double>(peak - baseline) / 1024.0;
}

double PayloadMiB() {
  static const double payload = PeakAboveBaselineMiB("payload", "-");
  return payload;
}

// Every throughput repetition in the order it ran, so that each of ours can be set against the Qt
// repetition that ran nearest to it: the same machine weather, as far as an interleaved run gives.
struct Repetition {
  Clock::time_point at;  // the middle of the flood
  Route route;
  int producers;
  double rate;
};
std::vector<Repetition>& Repetitions() {
  static std::vector<Repetition> repetitions;
  return repetitions;
}

// Over one route's repetitions, each set against the Qt repetition nearest in time: the median
// and the smallest of those ratios, and the slowest of ours against the fastest of Qt's (the bound
// for any pairing). Nothing without Qt.
struct PairedRatios {
  double median;
  double nearest;
  double bound;
};
std::optional<PairedRatios> AgainstQt(Route ARoute, int AProducers) {
  std::vector<const Repetition*> ours;
  std::vector<const Repetition*> qt;
  for (const Repetition& r : Repetitions()) {
    if (r.producers != AProducers) continue;
    if (r.route == ARoute) ours.push_back(&r);
    if (r.route == Route::Qt) qt.push_back(&r);
  }
  if (ours.empty() || qt.empty()) return std::nullopt;
  const auto distance = [](const Repetition* AOurs, const Repetition* AQt) {
    return AOurs->at > AQt->at ? AOurs->at - AQt->at : AQt->at - AOurs->at;
  };
  std::vector<double> ratios;
  double slowest = std::numeric_limits<double>::infinity();
  double fastestQt = 0;
  for (const Repetition* q : qt) fastestQt = std::max(fastestQt, q->rate);
  for (const Repetition* o : ours) {
    const Repetition* partner = *std::min_element(
        qt.begin(), qt.end(),
        [&](const Repetition* A, const Repetition* B) { return distance(o, A) < distance(o, B); });
    ratios.push_back(o->rate / partner->rate);
    slowest = std::min(slowest, o->rate);
  }
  return PairedRatios{Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                      slowest / fastestQt};
}

std::string Key(Route ARoute, int AProducers) {
  return std::string(RouteName(ARoute)) + "/producers:" + std::to_string(AProducers);
}

void Register() {
  for (const int producers : {2, 8}) {
    for (const Route route : kRoutes) {
      const std::string key = Key(route, producers);
      benchmark::RegisterBenchmark(
          ("throughput/" + key).c_str(),
          [route, producers, key](benchmark::State& AState) {
            for (auto _ : AState) {
              const Clock::time_point start = Clock::now();
              const double seconds = Flood(route, producers);
              AState.SetIterationTime(seconds);
              const double rate = static_cast<double>(producers * kCallsPerProducer) / seconds;
              AState.counters["Mcalls/s"] = rate / 1e6;
              Record("throughput/" + key, rate);
              Repetitions().push_back({start + (Clock::now() - start) / 2, route, producers, rate});
            }
          })
          ->UseManualTime()
          ->Iterations(1)
          ->ReportAggregatesOnly(true)
          ->Unit(benchmark::kMillisecond);
    }
  }
  for (const std::string scenario : kScenarios) {
    for (const Route route : kRoutes) {
      const std::string key = "memory_" + scenario + "/" + Key(route, kMemoryProducers);
      benchmark::RegisterBenchmark(key.c_str(),
                                   [route, scenario, key](benchmark::State& AState) {
                                     for (auto _ : AState) {
                                       const double peak =
                                           PeakAboveBaselineMiB(RouteName(route), scenario);
                                       AState.counters["peak_MiB"] = peak;
                                       AState.counters["over_payload_MiB"] = peak - PayloadMiB();
                                       Record(key, peak);
                                     }
                                   })
          ->Iterations(1)
          ->ReportAggregatesOnly(true)
          ->Unit(benchmark::kMillisecond);
    }
  }
}

void PrintSummary() {
  std::printf("\nSide by side, medians of this run (on %d of %u CPUs):\n", CpusAllowed(),
              std::thread::hardware_concurrency());
  std::printf(
      "  (paired: the median ratio of one repetition to Qt's nearest in time; min: the smallest;"
      " bound: our slowest / Qt's fastest)\n");
  for (const int producers : {2, 8}) {
    const auto qt = MedianOf("throughput/" + Key(Route::Qt, producers));
    for (const Route route : kRoutes) {
      const auto rate = MedianOf("throughput/" + Key(route, producers));
      if (!rate) continue;
      std::printf("  %d producers  %-16s %6.2f M calls/s", producers, RouteName(route),
                  *rate / 1e6);
      if (qt && route != Route::Qt) {
        // Judged on the medians of the interleaved repetitions. Pinned to two cores Qt's rate
        // has two modes, repetition by repetition (0.6-0.9 M calls/s, and 1.5-2.4 when its
        // threads happen to run its queue fast): a mode of Qt's own, not weather it shares with
        // the repetition that ran beside it, so a ratio to the nearest one (paired) or the
        // smallest brings one Qt repetition's mode into the verdict; the median of 9 leaves a
        // few fast ones out.
        std::printf("  %5.2f x Qt (target >= 3: %s)", *rate / *qt, Verdict(*rate / *qt >= 3));
        if (const auto paired = AgainstQt(route, producers)) {
          std::printf("  paired %5.2f x, min %5.2f x, bound %4.2f x", paired->median,
                      paired->nearest, paired->bound);
        }
      }
      std::printf("\n");
    }
  }
  for (const std::string scenario : kScenarios) {
    const std::string prefix = "memory_" + scenario + "/";
    const auto qtPeak = MedianOf(prefix + Key(Route::Qt, kMemoryProducers));
    if (!qtPeak) continue;
    const double payload = PayloadMiB();
    const double qtOver = *qtPeak - payload;
    std::printf("  memory, %s, %d producers: payload %.1f MiB\n", scenario.c_str(),
                kMemoryProducers, payload);
    for (const Route route : kRoutes) {
      const auto peak = MedianOf(prefix + Key(route, kMemoryProducers));
      if (!peak) continue;
      const double over = *peak - payload;
      std::printf("    %-16s peak %6.1f MiB above baseline, %6.1f MiB (%3.0f B/call) above payload",
                  RouteName(route), *peak, over,
                  over * 1024 * 1024 / (kMemoryProducers * kCallsPerProducer));
      if (route != Route::Qt) {
        std::printf("  %.2f x Qt (target <= 1/3: %s)", over / qtOver, Verdict(over <= qtOver / 3));
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--memory-child") == 0) {
    return MemoryChild(argv[2], argv[3]);
  }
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

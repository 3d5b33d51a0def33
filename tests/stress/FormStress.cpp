// Stress of the main window on the build's real widgets, its workers on virtual clocks:
//  - presses: back-to-back presses of Count with random boxes, the whole log checked against
//    LogModel after every run (both workers' lines once each, in order per worker, the total
//    last, the cap exact), with faults mixed in: a worker's clock that throws mid-count, a posted
//    call that throws, a synchronous call that throws, a replacement worker that cannot be made;
//  - tear-downs: the form and application destroyed at a random point of a run (directly, or by
//    a close through the message loop), or a start-up whose worker thread or event cannot be
//    made; each must end within a deadline with every worker gone, and its time is recorded.
// One summary line; exit code 1 on any failure, 2 on bad arguments. A hang ends the program
// through a watchdog (abort) naming the step.
//
//   form_stress [--seed S] [--presses N] [--teardowns N]

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Conversions.h"
#include "ExceptionReport.h"
#include "LogModel.h"
#include "StrToIntModel.h"
#include "String.h"
#include "TApplication.h"
#include "TCallQueue.h"
#include "TEvent.h"
#include "TMemo.h"
#include "TThread.h"
#include "TestApplication.h"
#include "TestProgramMain.h"
#include "TestSupport.h"
#include "UiTestDriver.h"
#include "VirtualWorkWaits.h"
#include "uFrmMain.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testsupport::Watchdog;

constexpr auto kWait = 30s;        // any one wait for the program
constexpr auto kStepLimit = 120s;  // one press or one tear-down, whatever it waits for
constexpr const char* kBreak = "the step's clock broke";
constexpr const char* kPostedThrow = "a posted call failed";
constexpr const char* kSentThrow = "a synchronous call failed";
constexpr const char* kNoThread = "cannot create thread: Resource temporarily unavailable";
constexpr const char* kNoEvent = "cannot create event";
const String kStarted = u"线程启动...";

std::mt19937_64 Rng;  // NOLINT(cert-msc32-c,cert-msc51-cpp): seeded with the run's printed seed

std::int64_t Random(std::int64_t ALow, std::int64_t AHigh) {
  return std::uniform_int_distribution<std::int64_t>(ALow, AHigh)(Rng);
}
bool Chance(int APercent) {
  return Random(1, 100) <= APercent;
}

constexpr auto kWorkers = static_cast<std::int32_t>(TFrmMain::kWorkerCount);

// What the workers' sums come to: 1 + ... + n per worker, wrapping, and all of them added.
String ExpectedTotal(std::int32_t AN) {
  const std::uint64_t n = AN > 0 ? static_cast<std::uint64_t>(AN) : 0;
  const auto one = static_cast<std::uint32_t>(n * (n + 1) / 2);
  return u"Total Sum:" + IntToStr(static_cast<std::int32_t>(one * TFrmMain::kWorkerCount));
}

std::vector<String> SplitLines(const String& AText) {
  std::vector<String> lines;
  std::size_t start = 0;
  while (start < AText.size()) {
    const std::size_t end = AText.find(u'\n', start);
    if (end == String::npos) {
      lines.push_back(AText.substr(start));
      break;
    }
    lines.push_back(AText.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Every failure found; printed as it is found, counted in the summary.
struct Failures {
  long count = 0;
  void Add(const std::string& AWhat) {
    ++count;
    if (count <= 20) (void)std::fprintf(stderr, "FAIL: %s\n", AWhat.c_str());
  }
};
Failures TheFailures;

// What reached the runtime's one reporting point, from any thread.
class Reports {
 public:
  static Reports& Get() {
    static Reports reports;
    return reports;
  }
  static void Report(const char* /*AWhere*/, const char* AWhat) { Get().Add(AWhat); }
  void Add(std::string AWhat) {
    const std::lock_guard guard(FLock);
    FSeen.push_back(std::move(AWhat));
  }
  std::vector<std::string> Take() {
    const std::lock_guard guard(FLock);
    return std::exchange(FSeen, {});
  }

 private:
  std::mutex FLock;  // guards FSeen
  std::vector<std::string> FSeen;
};

// What the harness has one worker's clock do: break at a chosen pause. Shared by the clock's hook
// and the harness; the harness holds the only other reference, so a reference count of one means
// the clock, and with it its worker, is gone.
struct WorkerPlan {
  std::int32_t tag = 0;
  std::atomic<std::size_t> lastPause{0};  // written on the worker's thread
  std::atomic<std::size_t> breakAt{0};    // a pause number of the clock's life; 0: never
};

// The application and main form as the program has them, over virtual clocks the harness steers.
class StressedProgram {
 public:
  // AFailCreation(index) may throw at the creation of the index-th worker (0 and 1 in FormCreate,
  // then replacements), as TWorkThread::Create does when the system has no thread or event.
  explicit StressedProgram(std::function<void(std::size_t)> AFailCreation = {})
      : FFailCreation(AFailCreation ? std::move(AFailCreation) : [this](std::size_t AIndex) {
          if (AIndex >= TFrmMain::kWorkerCount && FNoThreadForReplacements > 0) {
            --FNoThreadForReplacements;
            throw EThread(kNoThread);
          }
        }),
        FApp(NewTestApplication()),
        // After the backend's start-up, which installs its own.
        FPreviousReporter(rtl::SetExceptionReporter(&Reports::Report)) {
    TFrmMain::SetWorkWaitsFactory([this] { return NewClock(); });
  }
  ~StressedProgram() { TearDown(); }
  StressedProgram(const StressedProgram&) = delete;
  StressedProgram& operator=(const StressedProgram&) = delete;

  // Creates the main form; throws what CreateForm throws (the start-up's failure).
  void Start() {
    FApp->CreateForm(FrmMain);
    Form = FrmMain;
  }

  // The program's tear-down: the form (its workers joined), then the application.
  void TearDown() {
    if (!FApp) return;
    FApp.reset();
    rtl::SetExceptionReporter(FPreviousReporter);
    TFrmMain::SetWorkWaitsFactory(nullptr);
    Form = nullptr;
  }

  // True once every clock made, and so every worker, is gone.
  bool AllWorkersGone() const {
    return std::all_of(FPlans.begin(), FPlans.end(), [](const std::shared_ptr<WorkerPlan>& APlan) {
      return APlan.use_count() == 1;
    });
  }

  // The plan of the live worker with ATag.
  WorkerPlan& Plan(std::int32_t ATag) {
    for (auto it = FPlans.rbegin(); it != FPlans.rend(); ++it) {
      if ((*it)->tag == ATag && it->use_count() > 1) return **it;
    }
    throw std::logic_error("no live worker with tag " + std::to_string(ATag));
  }

  std::vector<String> Log() const { return SplitLines(Form->memMsg->Text()); }

  TApplication& App() const { return *FApp; }

  // The next ACount replacement workers cannot be made: the system has no thread for them.
  void FailReplacements(int ACount) { FNoThreadForReplacements = ACount; }
  // The next press is to replace the dead worker ATag left in its slot.
  void ExpectRevival(std::int32_t ATag) { FReviving = ATag; }

  TFrmMain* Form = nullptr;

 private:
  std::unique_ptr<TWorkWaits> NewClock() {
    const std::size_t index = FCreated++;
    if (FFailCreation) FFailCreation(index);
    auto plan = std::make_shared<WorkerPlan>();
    plan->tag = index < TFrmMain::kWorkerCount ? static_cast<std::int32_t>(index + 1)
                : FReviving != 0               ? std::exchange(FReviving, 0)
                                               : ReplacedTag();
    auto clock = std::make_unique<testsupport::VirtualWorkWaits>();
    clock->SetOnPause([plan](std::size_t APause) {
      plan->lastPause.store(APause);
      if (APause == plan->breakAt.load()) throw std::runtime_error(kBreak);
    });
    FPlans.push_back(std::move(plan));
    return clock;
  }

  // A replacement is made right after its predecessor's failure line went into the log.
  std::int32_t ReplacedTag() const {
    const std::vector<String> lines = Log();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      const std::size_t at = it->find(u":Count failed: ");
      if (at != String::npos) return StrToIntDef(it->substr(0, at), 0);
    }
    throw std::logic_error("a worker replaced without a failure in the log");
  }

  std::function<void(std::size_t)> FFailCreation;
  std::size_t FCreated = 0;
  int FNoThreadForReplacements = 0;
  std::int32_t FReviving = 0;  // the tag of a worker that the next press replaces
  std::vector<std::shared_ptr<WorkerPlan>> FPlans;
  std::unique_ptr<TApplication> FApp;
  rtl::TExceptionReporter FPreviousReporter = nullptr;
};

// Serves the call queue until ADone holds; what a posted call throws is caught here as the
// message loop would report it, and served on. False at the deadline.
bool Serve(const std::function<bool()>& ADone, std::vector<std::string>& AThrown) {
  const auto end = Clock::now() + kWait;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left <= 0ms) return ADone();
    try {
      return TCallQueue::ServeUntil(ADone, left);
    } catch (const std::exception& e) {
      AThrown.emplace_back(e.what());
    }
  }
}

// A box text and the number it stands for by the conversion rules (the fuzz targets' model).
struct Box {
  String text;
  std::int32_t n;
};

String Hex(std::int64_t AValue) {
  std::array<char, 24> digits{};
  (void)std::snprintf(digits.data(), digits.size(), "%llX",
                      static_cast<unsigned long long>(AValue));
  return FromUtf8(digits.data());
}

Box RandomBox() {
  const std::int64_t n = Chance(90) ? Random(-5, 40) : Random(41, 3000);
  String text = IntToStr(static_cast<std::int32_t>(n));
  switch (Random(0, 9)) {
    case 0:  // leading spaces
      text = u"  " + text;
      break;
    case 1:  // an explicit sign
      if (n >= 0) text = u"+" + text;
      break;
    case 2:  // hexadecimal
      if (n >= 0) text = u"$" + Hex(n);
      break;
    case 3:  // a trailing space: 0
      text += u" ";
      break;
    case 4:  // not a number: 0
      text = u"x" + text + u"q";
      break;
    default:
      break;
  }
  return {text, model::ParseInt32(text).value_or(0)};
}

// Presses of Count on one window, each run's log checked whole against the model.
class PressStress {
 public:
  PressStress() : FModel({}) {
    FProgram.Start();
    FModel.Reset(FProgram.Log());
    if (FModel.Lines() != std::vector<String>{u"memMsg"}) {
      TheFailures.Add("the log does not start as memMsg");
    }
  }

  // One press and its run; false when the window can no longer be driven (a run that hung).
  bool Press(long AIndex) {
    const Watchdog dog(kStepLimit, "press " + std::to_string(AIndex));
    const Box box = RandomBox();
    const std::string what = "press " + std::to_string(AIndex) + " of '" + ToUtf8(box.text) + "'";
    if (Chance(2)) FillToNearTheCap();

    // A worker the press makes anew is not the one whose plan is here: nothing breaks then.
    const bool reviving = FDead != 0;
    if (reviving && Revive(what)) return true;
    const RunFaults faults = PlanFaults(box, reviving);

    StartTheRun(what, box, faults);
    std::atomic<bool> sentDone{false};
    std::string sentCaught;
    std::optional<testsupport::TestThread> sender;
    if (faults.sentThrow) {
      sender.emplace([&] {
        try {
          TThread::Synchronize([] { throw std::runtime_error(kSentThrow); });
        } catch (const std::exception& e) {
          sentCaught = e.what();
        }
        sentDone.store(true);
        TCallQueue::NotifyMain();
      });
    }

    std::vector<std::string> thrown;
    if (!ServeToTheRunsEnd(what, faults, sentDone, thrown)) return false;
    if (sender) sender->Join();

    CheckTheRunsLog(what, box, faults);
    CheckWhatWasThrown(what, faults, thrown, sentCaught);
    FFaults +=
        (faults.AnyBreak() ? 1 : 0) + (faults.postedThrow ? 1 : 0) + (faults.sentThrow ? 1 : 0);
    return true;
  }

  long Faults() const { return FFaults; }

 private:
  // The faults of one run.
  struct RunFaults {
    std::array<bool, TFrmMain::kWorkerCount> breaks{};  // the worker of that tag breaks mid-run
    bool noReplacement = false;  // the one worker that breaks cannot be replaced
    bool postedThrow = false;    // a posted call throws in the message loop
    bool sentThrow = false;      // a synchronous call throws back to its caller
    bool AnyBreak() const {
      return std::any_of(breaks.begin(), breaks.end(), [](bool ABreaks) { return ABreaks; });
    }
  };

  // Chooses the run's faults and sets the workers' clocks to break where chosen; none break when
  // the press revives a worker (AReviving).
  RunFaults PlanFaults(const Box& ABox, bool AReviving) {
    RunFaults faults;
    if (ABox.n >= 1 && Chance(8) && !AReviving) {
      // Any non-empty set of the workers, each set as likely as another.
      const auto set = Random(1, (std::int64_t{1} << kWorkers) - 1);
      for (std::int32_t i = 0; i < kWorkers; ++i) faults.breaks[i] = ((set >> i) & 1) != 0;
    }
    // Only one worker breaks when its replacement cannot be made, so the log says which.
    const auto breaking = std::count(faults.breaks.begin(), faults.breaks.end(), true);
    faults.noReplacement = breaking == 1 && Chance(30);
    FProgram.FailReplacements(faults.noReplacement ? 1 : 0);
    for (std::int32_t tag = 1; tag <= kWorkers; ++tag) {
      WorkerPlan& plan = FProgram.Plan(tag);
      const auto lastPause = static_cast<std::int64_t>(plan.lastPause.load());
      plan.breakAt.store(
          faults.breaks[tag - 1]
              ? static_cast<std::size_t>(lastPause + Random(1, std::min<std::int64_t>(ABox.n, 50)))
              : 0);
    }
    faults.postedThrow = Chance(3);
    faults.sentThrow = Chance(3);
    return faults;
  }

  // The box gets the press's text, a posted call that throws goes ahead of the run's calls when
  // planned, and the button is clicked: disabled until the run ends.
  void StartTheRun(const std::string& AWhat, const Box& ABox, const RunFaults& AFaults) {
    TFrmMain& form = *FProgram.Form;
    CheckTheLogsCount(AWhat);
    ui::test::SetText(*form.edtNum, ABox.text);
    if (form.edtNum->Text() != ABox.text) {
      TheFailures.Add(AWhat + ": the box holds '" + ToUtf8(form.edtNum->Text()) + "'");
    }
    if (AFaults.postedThrow) {
      // Ahead of the run's calls: the loop meets it before the button comes back.
      std::thread([] { TThread::Queue([] { throw std::runtime_error(kPostedThrow); }); }).join();
    }
    ui::test::Click(*form.btnCount);
    if (form.btnCount->Enabled()) TheFailures.Add(AWhat + ": the button stays enabled in the run");
  }

  // Each planned throw reached the one it was meant for (the message loop, the synchronous
  // call's caller), and nothing else was reported.
  static void CheckWhatWasThrown(const std::string& AWhat, const RunFaults& AFaults,
                                 const std::vector<std::string>& AThrown,
                                 const std::string& ASentCaught) {
    const std::vector<std::string> expectedThrown =
        AFaults.postedThrow ? std::vector<std::string>{kPostedThrow} : std::vector<std::string>{};
    if (AThrown != expectedThrown) {
      TheFailures.Add(AWhat + ": the message loop got " + Joined(AThrown));
    }
    if (AFaults.sentThrow && ASentCaught != kSentThrow) {
      TheFailures.Add(AWhat + ": the synchronous call's caller got '" + ASentCaught + "'");
    }
    const std::vector<std::string> reports = Reports::Get().Take();
    if (!reports.empty()) TheFailures.Add(AWhat + ": reported " + Joined(reports));
  }

  // The cap goes by the memo's own count: it must be the count of the lines the log holds.
  void CheckTheLogsCount(const std::string& AWhat) const {
    const auto counted = static_cast<std::size_t>(FProgram.Form->memMsg->Lines()->Count());
    if (counted != FModel.Lines().size()) {
      TheFailures.Add(AWhat + ": the log counts " + std::to_string(counted) + " lines and holds " +
                      std::to_string(FModel.Lines().size()));
    }
  }

  // Serves the queue until the button is back (and a thrown synchronous call has returned);
  // false, reported, if that did not happen within the deadline.
  bool ServeToTheRunsEnd(const std::string& AWhat, const RunFaults& AFaults,
                         const std::atomic<bool>& ASentDone, std::vector<std::string>& AThrown) {
    TFrmMain& form = *FProgram.Form;
    const bool anyBreak = AFaults.AnyBreak();
    bool enabledEarly = false;
    const bool ended = Serve(
        [&] {
          if (!form.btnCount->Enabled() || (AFaults.sentThrow && !ASentDone.load())) return false;
          const int count = form.memMsg->Lines()->Count();
          if (!anyBreak &&
              (count == 0 || (*form.memMsg->Lines())[count - 1].rfind(u"Total Sum:", 0) != 0)) {
            enabledEarly = true;
          }
          return true;
        },
        AThrown);
    if (!ended) {
      TheFailures.Add(AWhat + ": the run did not end within its deadline");
      return false;
    }
    if (enabledEarly) TheFailures.Add(AWhat + ": the button came back before the total");
    return true;
  }

  // The run's lines against the model: each worker's own in order, its failures, the total.
  void CheckTheRunsLog(const std::string& AWhat, const Box& ABox, const RunFaults& AFaults) {
    std::vector<std::vector<String>> own(kWorkers);
    for (std::int32_t tag = 1; tag <= kWorkers; ++tag) {
      const String prefix = IntToStr(tag) + u":";
      const bool breaks = AFaults.breaks[tag - 1];
      own[tag - 1] = {prefix + kStarted, prefix + u"Num:" + IntToStr(ABox.n)};
      if (breaks) own[tag - 1].push_back(prefix + u"Count failed: " + FromUtf8(kBreak));
      if (breaks && AFaults.noReplacement) {
        own[tag - 1].push_back(prefix + u"Count failed: " + FromUtf8(kNoThread));
        FDead = tag;
      }
    }
    const std::optional<String> last =
        AFaults.AnyBreak() ? std::nullopt : std::optional<String>(ExpectedTotal(ABox.n));
    const std::string mismatch = FModel.TakeRun(FProgram.Log(), own, last);
    if (mismatch.empty()) return;
    std::string tail;
    const std::vector<String> log = FProgram.Log();
    for (std::size_t i = log.size() > 8 ? log.size() - 8 : 0; i < log.size(); ++i) {
      tail += "\n  " + ToUtf8(log[i]);
    }
    TheFailures.Add(AWhat + ": " + mismatch + "; the log ends:" + tail);
    FModel.Reset(FProgram.Log());  // go on from what the log holds
  }

  // The press after a replacement that could not be made: it makes the worker now, or, when the
  // system still has no thread, logs that and starts nothing. True if the press started no run.
  bool Revive(const std::string& AWhat) {
    TFrmMain& form = *FProgram.Form;
    const std::int32_t tag = std::exchange(FDead, 0);
    const bool stillNone = Chance(30);
    FProgram.FailReplacements(stillNone ? 1 : 0);
    FProgram.ExpectRevival(tag);
    ++FFaults;
    if (!stillNone) return false;  // the press goes on as any other
    FDead = tag;
    ui::test::Click(*form.btnCount);
    std::vector<String> expected = FModel.Lines();
    if (expected.size() > LogModel::kCap) expected.clear();
    expected.push_back(IntToStr(tag) + u":Count failed: " + FromUtf8(kNoThread));
    if (!form.btnCount->Enabled()) {
      TheFailures.Add(AWhat + ": the button went with no worker to run");
    }
    const std::vector<String> log = FProgram.Log();
    if (log != expected) {
      TheFailures.Add(AWhat + ": the log's last line is '" +
                      ToUtf8(log.empty() ? String() : log.back()) + "'");
    }
    FModel.Reset(log);
    return true;
  }

  static std::string Joined(const std::vector<std::string>& AItems) {
    std::string all = "[";
    for (const std::string& item : AItems) all += (all.size() > 1 ? ", '" : "'") + item + "'";
    return all + "]";
  }

  // The log filled to a few lines either side of the cap, so the next run meets it at any point.
  void FillToNearTheCap() {
    const auto size = static_cast<std::size_t>(Random(LogModel::kCap - 6, LogModel::kCap + 1));
    std::vector<String> lines;
    String text;
    for (std::size_t i = 0; i < size; ++i) {
      lines.push_back(u"fill " + IntToStr(static_cast<std::int32_t>(i)));
      text += lines.back() + u"\n";
    }
    FProgram.Form->memMsg->NativeMemo().SetText(text);
    if (FProgram.Form->memMsg->Lines()->Count() != static_cast<int>(size)) {
      TheFailures.Add("a log filled with " + std::to_string(size) + " lines counts " +
                      std::to_string(FProgram.Form->memMsg->Lines()->Count()));
    }
    FModel.Reset(std::move(lines));
  }

  StressedProgram FProgram;
  LogModel FModel;
  long FFaults = 0;
  std::int32_t FDead = 0;  // a worker left dead in its slot: its replacement could not be made
};

// Tear-downs at random points, and start-ups that fail; returns each one's time.
class TearDownStress {
 public:
  std::chrono::nanoseconds Once(long AIndex) {
    const Watchdog dog(kStepLimit, "tear-down " + std::to_string(AIndex));
    return Chance(10) ? FailedStartUp(AIndex) : MidRun(AIndex);
  }

 private:
  static std::chrono::nanoseconds FailedStartUp(long AIndex) {
    const std::size_t failing = static_cast<std::size_t>(Random(0, 1));
    const bool noThread = Chance(50);
    const std::string what = "start-up " + std::to_string(AIndex) + " (worker " +
                             std::to_string(failing + 1) + " without " +
                             (noThread ? "a thread)" : "an event)");
    StressedProgram program([failing, noThread](std::size_t AIndex) {
      if (AIndex != failing) return;
      if (noThread) throw EThread(kNoThread);
      throw ESyncObjectException(kNoEvent);
    });
    const auto start = Clock::now();
    try {
      program.Start();
      TheFailures.Add(what + ": the form came up");
    } catch (const std::exception& e) {
      if (e.what() != std::string(noThread ? kNoThread : kNoEvent)) {
        TheFailures.Add(what + ": failed with '" + e.what() + "'");
      }
    }
    if (program.App().MainForm() != nullptr) TheFailures.Add(what + ": a main form is left");
    program.TearDown();
    const auto took = Clock::now() - start;
    Check(program, what);
    return took;
  }

  static std::chrono::nanoseconds MidRun(long AIndex) {
    StressedProgram program;
    program.Start();
    TFrmMain& form = *program.Form;
    const auto kind = Random(0, 9);
    const std::int64_t n = kind < 3   ? Random(0, 50)
                           : kind < 7 ? Random(51, 5000)
                                      : Random(100000, 1000000);
    const bool viaLoop = Chance(50);
    const std::string what = "tear-down " + std::to_string(AIndex) + " in a run of " +
                             std::to_string(n) + (viaLoop ? " (closed)" : " (destroyed)");
    if (n >= 1 && Chance(20)) {
      WorkerPlan& plan = program.Plan(static_cast<std::int32_t>(Random(1, kWorkers)));
      plan.breakAt.store(static_cast<std::size_t>(Random(1, std::min<std::int64_t>(n, 2000))));
    }
    ui::test::SetText(*form.edtNum, IntToStr(static_cast<std::int32_t>(n)));
    ui::test::Click(*form.btnCount);
    // A random number of the run's lines in, or the run over.
    const int lines = static_cast<int>(Random(1, 7));
    std::vector<std::string> thrown;
    if (!Serve([&] { return form.btnCount->Enabled() || form.memMsg->Lines()->Count() >= lines; },
               thrown)) {
      TheFailures.Add(what + ": the run's lines did not come");
    }
    if (Chance(20)) {
      // Pending as the tear-down begins: served by a join (reported) or discarded.
      std::thread([] { TThread::Queue([] { throw std::runtime_error(kPostedThrow); }); }).join();
    }
    const auto start = Clock::now();
    if (viaLoop) {
      std::thread([] { TThread::Queue([] { FrmMain->Close(); }); }).join();
      program.App().Run();
    }
    program.TearDown();
    const auto took = Clock::now() - start;
    if (!thrown.empty()) TheFailures.Add(what + ": a call threw to the harness: " + thrown.front());
    Check(program, what);
    return took;
  }

  static void Check(const StressedProgram& AProgram, const std::string& AWhat) {
    if (!AProgram.AllWorkersGone()) TheFailures.Add(AWhat + ": a worker outlived the tear-down");
    if (Application != nullptr) TheFailures.Add(AWhat + ": the application is still there");
    const std::vector<std::string> reports = Reports::Get().Take();
    if (reports.size() > 1 || (reports.size() == 1 && reports.front() != kPostedThrow)) {
      TheFailures.Add(AWhat + ": " + std::to_string(reports.size()) + " reports, first '" +
                      reports.front() + "'");
    }
  }
};

struct Options {
  std::uint64_t seed = std::random_device{}();
  long presses = 1000;
  long teardowns = 200;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    const char* value = argv[++i];
    char* end = nullptr;
    const unsigned long long number = std::strtoull(value, &end, 10);
    if (end == value || *end != '\0') return std::nullopt;
    if (arg == "--seed") {
      options.seed = number;
    } else if (arg == "--presses") {
      options.presses = static_cast<long>(number);
    } else if (arg == "--teardowns") {
      options.teardowns = static_cast<long>(number);
    } else {
      return std::nullopt;
    }
  }
  return options;
}

double Milliseconds(std::chrono::nanoseconds ADuration) {
  return std::chrono::duration<double, std::milli>(ADuration).count();
}

}  // namespace

int TestProgramMain(int argc, char** argv) {
  const std::optional<Options> options = ParseOptions(argc, argv);
  if (!options) {
    (void)std::fprintf(stderr, "usage: form_stress [--seed S] [--presses N] [--teardowns N]\n");
    return 2;
  }
  Rng.seed(options->seed);
  (void)std::printf("form_stress: seed %llu (--seed %llu repeats this run)\n",
                    static_cast<unsigned long long>(options->seed),
                    static_cast<unsigned long long>(options->seed));
  (void)std::fflush(stdout);

  long presses = 0;
  long faults = 0;
  {
    std::optional<Watchdog> closing;  // over the window's tear-down, after the presses
    PressStress stress;
    while (presses < options->presses && stress.Press(presses + 1)) ++presses;
    faults = stress.Faults();
    closing.emplace(kStepLimit, "the tear-down after the presses");
  }
  std::vector<std::chrono::nanoseconds> latencies;
  TearDownStress teardowns;
  for (long i = 1; i <= options->teardowns; ++i) latencies.push_back(teardowns.Once(i));

  std::sort(latencies.begin(), latencies.end());
  const double median = latencies.empty() ? 0 : Milliseconds(latencies[latencies.size() / 2]);
  const double worst = latencies.empty() ? 0 : Milliseconds(latencies.back());
  (void)std::printf(
      "form_stress: runs %ld (presses %ld, %ld of them with faults; tear-downs %zu), failures %ld, "
      "tear-down median %.1f ms, worst %.1f ms, seed %llu\n",
      presses + static_cast<long>(latencies.size()), presses, faults, latencies.size(),
      TheFailures.count, median, worst, static_cast<unsigned long long>(options->seed));
  return TheFailures.count == 0 && presses == options->presses ? 0 : 1;
}

// The counting worker: what a run reports, repeated runs, starts during a run, the pacing of its
// steps, and destruction while waiting, while counting and while blocked in a call to the main
// thread.
//
// Runs are paced by a virtual clock (no real time passes), so long counts take milliseconds; one
// run on the real clock shows that the real pauses are there.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <future>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include "Check.h"
#include "Conversions.h"
#include "ExceptionReport.h"
#include "FailingAllocation.h"
#include "TCallQueue.h"
#include "TestSupport.h"
#include "VirtualWorkWaits.h"
#include "uWorkThread.h"

namespace {

using namespace testsupport;

struct Report {
  std::vector<String> messages;
  std::vector<std::int32_t> sumAtMessage;  // the worker's Sum as each message arrived
  std::vector<TWorkStatus> statuses;
  std::vector<std::int32_t> sumAtStatus;
  std::vector<std::int32_t> stepsAtMessage;  // StepsDone as each message arrived
  std::vector<std::int32_t> stepsAtStatus;
  std::set<std::thread::id> threads;  // where the callbacks ran
};

// Records what a worker reports, on the worker's thread, for the test's thread to wait on.
class Recorder {
 public:
  // Assign before the first StartWork, as the owner must.
  void Attach(TWorkThread& AWorker, bool AMessages = true, bool AStatus = true) {
    FWorker = &AWorker;
    if (AMessages) AWorker.SetOnDispMsg(TOnDispMsg::Of<&Recorder::OnDispMsg>(this));
    if (AStatus) AWorker.SetOnWorkStatus(TOnWorkStatus::Of<&Recorder::OnWorkStatus>(this));
  }

  bool WaitForMessages(std::size_t ACount, Clock::duration ATimeout = kDeadline) {
    return FReport.WaitUntil([ACount](const Report& R) { return R.messages.size() >= ACount; },
                             ATimeout);
  }
  bool WaitForStatuses(std::size_t ACount) {
    return FReport.WaitUntil([ACount](const Report& R) { return R.statuses.size() >= ACount; });
  }
  Report Get() const { return FReport.Get(); }

 private:
  void OnDispMsg(const String& AMsg) {
    FReport.Update([&](Report& R) {
      R.messages.push_back(AMsg);
      R.sumAtMessage.push_back(FWorker->Sum());
      R.stepsAtMessage.push_back(FWorker->StepsDone());
      R.threads.insert(std::this_thread::get_id());
    });
  }
  void OnWorkStatus(TWorkThread* ASender, TWorkStatus AStatus) {
    FReport.Update([&](Report& R) {
      R.statuses.push_back(AStatus);
      R.sumAtStatus.push_back(ASender->Sum());
      R.stepsAtStatus.push_back(ASender->StepsDone());
      R.threads.insert(std::this_thread::get_id());
    });
  }

  TWorkThread* FWorker = nullptr;
  Guarded<Report> FReport;
};

// A worker on a virtual clock; AClock, if given, is set to that clock (owned by the worker).
std::unique_ptr<TWorkThread> NewVirtualWorker(VirtualWorkWaits** AClock = nullptr) {
  auto clock = std::make_unique<VirtualWorkWaits>();
  if (AClock) *AClock = clock.get();
  return TWorkThread::Create(std::move(clock));
}

struct RunCase {
  const char* name;
  std::int32_t tag;
  std::int32_t num;
  std::vector<String> messages;
  std::int32_t sum;
};
void PrintTo(const RunCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class WorkerRuns : public testing::TestWithParam<RunCase> {};

TEST_P(WorkerRuns, ReportsTwoMessagesThenOverWithTheSum) {
  const RunCase& c = GetParam();
  Recorder recorder;
  auto worker = NewVirtualWorker();
  recorder.Attach(*worker);
  worker->SetTagID(c.tag);
  worker->SetNum(c.num);
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForStatuses(1)) << "the run did not end";
  EXPECT_EQ(worker->Sum(), c.sum);
  worker.reset();

  const Report r = recorder.Get();
  EXPECT_EQ(r.messages, c.messages);
  EXPECT_EQ(r.statuses, std::vector<TWorkStatus>{wsOver});
  EXPECT_EQ(r.sumAtStatus, std::vector<std::int32_t>{c.sum}) << "the sum is final at wsOver";
  EXPECT_EQ(r.stepsAtMessage, (std::vector<std::int32_t>{0, 0})) << "no steps before the count";
  EXPECT_EQ(r.stepsAtStatus, std::vector<std::int32_t>{std::max(c.num, 0)})
      << "every step counted, none for a run without steps";
  EXPECT_EQ(r.threads.size(), 1u);
  EXPECT_EQ(r.threads.count(std::this_thread::get_id()), 0u) << "callbacks run on the worker";
}

INSTANTIATE_TEST_SUITE_P(
    Run, WorkerRuns,
    testing::Values(
        RunCase{"Hundred", 2, 100, {u"2:线程启动...", u"2:Num:100"}, 5050},
        RunCase{"NegativeCountsNothing", 1, -5, {u"1:线程启动...", u"1:Num:-5"}, 0},
        RunCase{"ZeroCountsNothing", 1, 0, {u"1:线程启动...", u"1:Num:0"}, 0},
        RunCase{"One", 1, 1, {u"1:线程启动...", u"1:Num:1"}, 1},
        RunCase{"TwoHundred", 3, 200, {u"3:线程启动...", u"3:Num:200"}, 20100},
        RunCase{"NegativeTag", -4, 3, {u"-4:线程启动...", u"-4:Num:3"}, 6},
        RunCase{
            "SumWrapsInThirtyTwoBits", 1, 65536, {u"1:线程启动...", u"1:Num:65536"}, -2147450880}),
    [](const testing::TestParamInfo<RunCase>& AInfo) { return std::string(AInfo.param.name); });

TEST(WorkThread, SecondRunReusesTheThreadAndCountsFromZero) {
  Recorder recorder;
  auto worker = NewVirtualWorker();
  recorder.Attach(*worker);
  worker->SetTagID(1);
  worker->SetNum(100);
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForStatuses(1));

  worker->SetTagID(5);
  worker->SetNum(10);
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForStatuses(2));
  worker.reset();

  const Report r = recorder.Get();
  EXPECT_EQ(r.messages,
            (std::vector<String>{u"1:线程启动...", u"1:Num:100", u"5:线程启动...", u"5:Num:10"}));
  EXPECT_EQ(r.sumAtStatus, (std::vector<std::int32_t>{5050, 55}));
  EXPECT_EQ(r.stepsAtMessage, (std::vector<std::int32_t>{0, 0, 0, 0}))
      << "the second run's steps start from zero";
  EXPECT_EQ(r.stepsAtStatus, (std::vector<std::int32_t>{100, 10}));
  EXPECT_EQ(r.threads.size(), 1u) << "one long-lived thread serves every run";
}

TEST(WorkThread, RunWithoutAMessageCallbackStillReportsItsStatus) {
  Recorder recorder;
  auto worker = NewVirtualWorker();
  recorder.Attach(*worker, /*AMessages=*/false);
  worker->SetNum(10);
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForStatuses(1));
  worker.reset();
  EXPECT_EQ(recorder.Get().sumAtStatus, std::vector<std::int32_t>{55});
}

TEST(WorkThread, RunWithoutAStatusCallbackStillSetsItsSum) {
  // With no status to wait for, the next run's first message marks the end of the first run.
  Recorder recorder;
  auto worker = NewVirtualWorker();
  recorder.Attach(*worker, /*AMessages=*/true, /*AStatus=*/false);
  worker->SetTagID(1);
  worker->SetNum(50);
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForMessages(2));
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForMessages(3));
  worker.reset();

  const Report r = recorder.Get();
  ASSERT_GE(r.messages.size(), 3u);
  EXPECT_EQ(r.messages[2], u"1:线程启动...");
  EXPECT_EQ(r.sumAtMessage[2], 1275) << "the first run's final sum";
}

TEST(WorkThread, StartsDuringARunGiveExactlyOneMoreRun) {
  Recorder recorder;
  VirtualWorkWaits* clock = nullptr;
  auto worker = NewVirtualWorker(&clock);
  Guarded<bool> held;     // the first run has reached its first pause
  Guarded<bool> release;  // and may go on
  clock->SetOnPause([&](std::size_t APause) {
    if (APause != 1) return;
    held.Update([](bool& AHeld) { AHeld = true; });
    ASSERT_TRUE(release.WaitUntil([](bool AGo) { return AGo; }));
  });
  recorder.Attach(*worker);
  worker->SetTagID(1);
  worker->SetNum(300);
  worker->StartWork();
  ASSERT_TRUE(held.WaitUntil([](bool AHeld) { return AHeld; }));
  EXPECT_EQ(worker->StepsDone(), 1) << "read from another thread during the run";
  for (int i = 0; i < 3; ++i) worker->StartWork();
  release.Update([](bool& AGo) { AGo = true; });
  ASSERT_TRUE(recorder.WaitForStatuses(2)) << "the starts during the run were lost";
  // An extra run would begin at once with its two messages; the destructor below would cut it
  // short before them, so give it a moment to show itself.
  EXPECT_FALSE(recorder.WaitForMessages(5, 50ms)) << "a third run started";
  worker.reset();

  const Report r = recorder.Get();
  EXPECT_EQ(r.messages.size(), 4u);
  EXPECT_EQ(r.sumAtStatus, (std::vector<std::int32_t>{45150, 45150}));
}

// The one run on the real clock: the pauses are really there.
TEST(WorkThread, RealTimeRunTakesAtLeastOneMillisecondPerStep) {
  constexpr std::int32_t kSteps = 300;
  Recorder recorder;
  auto worker = TWorkThread::Create();
  recorder.Attach(*worker);
  worker->SetNum(kSteps);
  const auto start = Clock::now();
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForStatuses(1));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(kSteps));
  EXPECT_EQ(recorder.Get().sumAtStatus, std::vector<std::int32_t>{45150});
}

// Pacing, read off the virtual clock: the length of each pause of a six-step run, given the
// virtual time of the work between pauses.
struct CadenceCase {
  const char* name;
  std::vector<int> workUs;    // after pause k (1-based: workUs[k - 1]), before the next step
  std::vector<int> pausesUs;  // expected
};
void PrintTo(const CadenceCase& ACase, std::ostream* AOut) {
  *AOut << ACase.name;
}

class WorkerCadence : public testing::TestWithParam<CadenceCase> {};

TEST_P(WorkerCadence, EachPauseEndsOneMillisecondAfterThePreviousUnlessLate) {
  const CadenceCase& c = GetParam();
  Recorder recorder;
  VirtualWorkWaits* clock = nullptr;
  auto worker = NewVirtualWorker(&clock);
  clock->SetWork([&c](std::size_t APause) {
    return std::chrono::microseconds(APause <= c.workUs.size() ? c.workUs[APause - 1] : 0);
  });
  recorder.Attach(*worker);
  worker->SetNum(static_cast<std::int32_t>(c.pausesUs.size()));
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForStatuses(1));

  std::vector<int> pauses;
  for (const auto& p : clock->Pauses()) {
    pauses.push_back(static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(p.to - p.from).count()));
  }
  EXPECT_EQ(pauses, c.pausesUs);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WorkerCadence,
    testing::Values(
        // The work would stretch the period to 1.3 ms if a pause were a plain 1 ms.
        CadenceCase{"WorkDoesNotStretchThePeriod",
                    {300, 300, 300, 300, 300},
                    {1000, 700, 700, 700, 700, 700}},
        // Catching up after the 2.5 ms step would give pauses of 0 ms.
        CadenceCase{"LateStepRestartsWithoutABurst",
                    {300, 2500, 300, 300, 300},
                    {1000, 700, 1000, 700, 700, 700}},
        CadenceCase{"StepOfAWholeMillisecondIsLate",
                    {1000, 0, 0, 0, 0},
                    {1000, 1000, 1000, 1000, 1000, 1000}}),
    [](const testing::TestParamInfo<CadenceCase>& AInfo) { return std::string(AInfo.param.name); });

TEST(WorkThread, EachRunStartsItsOwnCadence) {
  Recorder recorder;
  VirtualWorkWaits* clock = nullptr;
  auto worker = NewVirtualWorker(&clock);
  recorder.Attach(*worker);
  worker->SetNum(3);
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForStatuses(1));
  clock->Advance(400us);  // the next run starts 0.4 ms after this one's last pause ended
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForStatuses(2));

  const auto& pauses = clock->Pauses();
  ASSERT_EQ(pauses.size(), 6u);
  EXPECT_EQ(pauses[3].to - pauses[3].from, 1ms)
      << "the second run's first pause continued the first run's cadence";
}

// Each allocation of a worker's creation fails in turn: the creation throws and leaves nothing
// behind, or gives a whole worker. Once the thread was asked for, a failure hung the creation.
TEST(WorkThread, CreationSurvivesAnyOneOfItsAllocationsFailing) {
  const Watchdog watchdog(kDeadline, "worker creations with a failing allocation");
  int failures = 0;
  for (int ordinal = 1;; ++ordinal) {
    std::unique_ptr<TWorkThread> worker;
    bool failed = false;
    try {
      const FailingAllocation failing(ordinal);
      try {
        worker = TWorkThread::Create();
      } catch (const std::exception&) {
        ASSERT_TRUE(failing.Failed()) << "allocation " << ordinal << ": a failure of its own";
      }
      failed = failing.Failed();
    } catch (const std::exception& e) {
      FAIL() << "allocation " << ordinal << ": " << e.what();
    }
    if (!failed) break;  // the creation makes fewer allocations than this
    ++failures;
    if (worker) {
      // It got over the failure: it must count all the same.
      Recorder recorder;
      recorder.Attach(*worker);
      worker->SetNum(3);
      worker->StartWork();
      ASSERT_TRUE(recorder.WaitForStatuses(1)) << "allocation " << ordinal;
      EXPECT_EQ(worker->Sum(), 6);
    }
  }
  EXPECT_GT(failures, 2) << "the creation allocates its object, its clock, its event, its thread";
}

// A wait for a start that fails would fail again at once: the worker ends with a failure its owner
// sees, before its first run or between two. It used to end as if its owner had stopped it.
TEST(WorkThread, WaitForAStartThatFailsEndsTheWorkerWithAFailure) {
  for (const std::size_t failing : {1u, 2u}) {
    auto clock = std::make_unique<VirtualWorkWaits>();
    clock->SetFailingWait(failing);
    auto worker = TWorkThread::Create(std::move(clock));
    Recorder recorder;
    recorder.Attach(*worker);
    if (failing == 2) {
      worker->SetNum(3);
      worker->StartWork();
    }
    worker->WaitFor();  // ends by itself
    const Report report = recorder.Get();
    EXPECT_EQ(report.statuses.size(), failing - 1) << "wait " << failing;
    EXPECT_FALSE(worker->InRun()) << "wait " << failing;
    ASSERT_TRUE(worker->FatalException()) << "wait " << failing << ": ended in silence";
    EXPECT_THROW(std::rethrow_exception(worker->FatalException()), ESyncObjectException);
  }
}

TEST(WorkThread, DestroyingAWaitingWorkerIsPromptAndReportsNothing) {
  Recorder recorder;
  auto worker = TWorkThread::Create();
  recorder.Attach(*worker);
  const auto start = Clock::now();
  worker.reset();
  EXPECT_LT(Clock::now() - start, 2s);
  const Report r = recorder.Get();
  EXPECT_TRUE(r.messages.empty());
  EXPECT_TRUE(r.statuses.empty());
}

TEST(WorkThread, DestroyingARunningWorkerStopsItPromptlyWithoutAStatusOrAnotherRun) {
  Recorder recorder;
  auto worker = TWorkThread::Create();
  recorder.Attach(*worker);
  worker->SetTagID(1);
  worker->SetNum(1'000'000);
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForMessages(2));
  worker->StartWork();  // pending when the stop comes: must not run
  const auto start = Clock::now();
  worker.reset();
  EXPECT_LT(Clock::now() - start, 2s);
  const Report r = recorder.Get();
  EXPECT_EQ(r.messages.size(), 2u);
  EXPECT_TRUE(r.statuses.empty()) << "a cut-short run reported a status";
}

// A message callback that hands each message to the main thread with a synchronous call (the
// form's post theirs): the worker's destructor on the main thread must serve it instead of waiting
// for a thread that waits for it.
TEST(WorkThread, DestroyingOnTheMainThreadServesAWorkerBlockedInASend) {
  const CallQueueScope queue;
  struct Forwarder {
    std::vector<String> shown;  // main thread only
    Guarded<int> sending;
    void OnDispMsg(const String& AMsg) {
      sending.Update([](int& ACount) { ++ACount; });
      TCallQueue::Send([this, AMsg] { shown.push_back(AMsg); });
    }
  } forwarder;

  auto worker = TWorkThread::Create();
  worker->SetOnDispMsg(TOnDispMsg::Of<&Forwarder::OnDispMsg>(&forwarder));
  worker->SetTagID(1);
  worker->SetNum(1'000'000);
  worker->StartWork();
  ASSERT_TRUE(forwarder.sending.WaitUntil([](int ACount) { return ACount >= 1; }));
  const auto start = Clock::now();
  worker.reset();  // the worker is in, or about to enter, its first Send
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(forwarder.shown, (std::vector<String>{u"1:线程启动...", u"1:Num:1000000"}));
}

// A posted call that throws while the main thread joins a worker: the join reports it, as the
// message loop would, and goes on serving until the worker has ended.
TEST(WorkThread, DestroyingOnTheMainThreadReportsAThrowingPostedCallAndStillJoins) {
  const CallQueueScope queue;
  static Guarded<std::vector<std::string>> reports;
  reports.Update([](std::vector<std::string>& AReports) { AReports.clear(); });
  struct ReporterInstalled {
    ReporterInstalled() = default;
    rtl::TExceptionReporter previous = rtl::SetExceptionReporter([](const char*,
                                                                    const char* AWhat) {
      reports.Update([AWhat](std::vector<std::string>& AReports) { AReports.push_back(AWhat); });
    });
    ~ReporterInstalled() { rtl::SetExceptionReporter(previous); }
    ReporterInstalled(const ReporterInstalled&) = delete;
    ReporterInstalled& operator=(const ReporterInstalled&) = delete;
  } reporter;
  // The first message posts the throwing call; the second waits for the main thread, which must
  // have run (and survived) the throwing one first.
  struct Forwarder {
    std::vector<String> shown;  // main thread only
    Guarded<bool> posted;
    void OnDispMsg(const String& AMsg) {
      if (AMsg == u"1:线程启动...") {
        TCallQueue::Post([] { throw std::runtime_error("posted call failed"); });
        posted.Update([](bool& APosted) { APosted = true; });
      } else {
        TCallQueue::Send([this, AMsg] { shown.push_back(AMsg); });
      }
    }
  } forwarder;

  auto worker = NewVirtualWorker();
  worker->SetOnDispMsg(TOnDispMsg::Of<&Forwarder::OnDispMsg>(&forwarder));
  worker->SetTagID(1);
  worker->SetNum(1);
  worker->StartWork();
  ASSERT_TRUE(forwarder.posted.WaitUntil([](bool APosted) { return APosted; }));
  worker.reset();  // joins; a throw out of here would end the process
  EXPECT_EQ(reports.Get(), std::vector<std::string>{"posted call failed"});
  EXPECT_EQ(forwarder.shown, std::vector<String>{u"1:Num:1"}) << "the join stopped serving";
}

// The owner's promise to write a worker's settings only while it waits is checked: a write
// between StartWork and the run's status report, when the run may read it, stops the program.
TEST(WorkThreadDeathTest, SettingWrittenWhileARunMayReadItAborts) {
  if (!rtl::kChecks) GTEST_SKIP() << "this build checks no promises";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        // The run waits in its first message, before its status report, so the write below
        // always comes while the run may read the settings (on the virtual clock a run of any
        // length could otherwise be over first). Only a write the check missed lets it go on.
        struct HeldInFirstMessage {
          std::promise<void> never;
          std::future<void> released = never.get_future();
          void OnDispMsg(const String&) { released.wait_for(std::chrono::seconds(30)); }
        } held;
        auto worker = TWorkThread::Create(std::make_unique<VirtualWorkWaits>());
        worker->SetOnDispMsg(TOnDispMsg::Of<&HeldInFirstMessage::OnDispMsg>(&held));
        worker->SetNum(1000);
        worker->StartWork();
        worker->SetNum(1);
      },
      "check failed: !SettingsInUse");
}

}  // namespace

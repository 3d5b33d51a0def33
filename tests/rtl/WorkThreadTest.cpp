// The counting worker: what a run reports, repeated runs, starts during a run, and destruction
// while waiting, while counting and while blocked in a call to the main thread.
//
// Runs stay short (at most a few hundred 1 ms steps). The 32-bit wrap of a long sum (65536 steps,
// over a minute of pauses) is covered by the AddWrap cases, which the worker's addition uses.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

#include "Conversions.h"
#include "TCallQueue.h"
#include "TestSupport.h"
#include "uWorkThread.h"

namespace {

using namespace testsupport;

struct Report {
  std::vector<String> messages;
  std::vector<std::int32_t> sumAtMessage;  // the worker's Sum as each message arrived
  std::vector<TWorkStatus> statuses;
  std::vector<std::int32_t> sumAtStatus;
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
      R.threads.insert(std::this_thread::get_id());
    });
  }
  void OnWorkStatus(TWorkThread* ASender, TWorkStatus AStatus) {
    FReport.Update([&](Report& R) {
      R.statuses.push_back(AStatus);
      R.sumAtStatus.push_back(ASender->Sum());
      R.threads.insert(std::this_thread::get_id());
    });
  }

  TWorkThread* FWorker = nullptr;
  Guarded<Report> FReport;
};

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
  auto worker = TWorkThread::Create();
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
  EXPECT_EQ(r.threads.size(), 1u);
  EXPECT_EQ(r.threads.count(std::this_thread::get_id()), 0u) << "callbacks run on the worker";
}

INSTANTIATE_TEST_SUITE_P(
    Run, WorkerRuns,
    testing::Values(RunCase{"Hundred", 2, 100, {u"2:线程启动...", u"2:Num:100"}, 5050},
                    RunCase{"NegativeCountsNothing", 1, -5, {u"1:线程启动...", u"1:Num:-5"}, 0},
                    RunCase{"ZeroCountsNothing", 1, 0, {u"1:线程启动...", u"1:Num:0"}, 0},
                    RunCase{"One", 1, 1, {u"1:线程启动...", u"1:Num:1"}, 1},
                    RunCase{"TwoHundred", 3, 200, {u"3:线程启动...", u"3:Num:200"}, 20100},
                    RunCase{"NegativeTag", -4, 3, {u"-4:线程启动...", u"-4:Num:3"}, 6}),
    [](const testing::TestParamInfo<RunCase>& AInfo) { return std::string(AInfo.param.name); });

TEST(WorkThread, SecondRunReusesTheThreadAndCountsFromZero) {
  Recorder recorder;
  auto worker = TWorkThread::Create();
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
  EXPECT_EQ(r.threads.size(), 1u) << "one long-lived thread serves every run";
}

TEST(WorkThread, RunWithoutAMessageCallbackStillReportsItsStatus) {
  Recorder recorder;
  auto worker = TWorkThread::Create();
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
  auto worker = TWorkThread::Create();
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
  auto worker = TWorkThread::Create();
  recorder.Attach(*worker);
  worker->SetTagID(1);
  worker->SetNum(300);
  worker->StartWork();
  ASSERT_TRUE(recorder.WaitForMessages(1));
  for (int i = 0; i < 3; ++i) worker->StartWork();
  ASSERT_TRUE(recorder.WaitForStatuses(2)) << "the starts during the run were lost";
  // An extra run would begin at once with its two messages; the destructor below would cut it
  // short before them, so give it a moment to show itself.
  EXPECT_FALSE(recorder.WaitForMessages(5, 50ms)) << "a third run started";
  worker.reset();

  const Report r = recorder.Get();
  EXPECT_EQ(r.messages.size(), 4u);
  EXPECT_EQ(r.sumAtStatus, (std::vector<std::int32_t>{45150, 45150}));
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

// The form's callbacks hand each message to the main thread with a synchronous call; the worker's
// destructor on the main thread must serve it instead of waiting for a thread that waits for it.
TEST(WorkThread, DestroyingOnTheMainThreadServesAWorkerBlockedInASend) {
  struct QueueOpen {
    QueueOpen() { TCallQueue::Initialize(); }
    ~QueueOpen() { TCallQueue::Shutdown(); }
  } queue;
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

}  // namespace

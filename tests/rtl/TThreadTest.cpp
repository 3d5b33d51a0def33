// Thread objects: start after construction, join, stop requests, failures, self-freeing threads,
// destruction and Sleep.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "FailingAllocation.h"
#include "TEvent.h"
#include "TThread.h"
#include "TestSupport.h"

namespace {

using namespace testsupport;

constexpr std::uint32_t kDeadlineMs = 10'000;

// Its constructor takes a while to finish its own part; the body reads that part.
class SlowlyBuiltThread final : public TThread {
 public:
  static std::unique_ptr<SlowlyBuiltThread> Create() {
    return Launch(std::unique_ptr<SlowlyBuiltThread>(new SlowlyBuiltThread()));
  }
  ~SlowlyBuiltThread() override { WaitFor(); }
  SlowlyBuiltThread(const SlowlyBuiltThread&) = delete;
  SlowlyBuiltThread& operator=(const SlowlyBuiltThread&) = delete;

  std::size_t seenSize = 0;  // written by the body, read by the owner after WaitFor
  int seenMark = 0;

 protected:
  void Execute() override {
    seenSize = FItems.size();
    seenMark = FMark;
  }

 private:
  SlowlyBuiltThread() {
    for (int i = 0; i < 1000; ++i) FItems.push_back(std::to_string(i));
    FMark = 42;
  }
  std::vector<std::string> FItems;
  int FMark = 0;
};

// Its start finds no memory for the system thread: the first allocation Launch makes fails.
class StarvedThread final : public TThread {
 public:
  static std::unique_ptr<StarvedThread> Create(bool& AAllocationFailed) {
    auto made = std::unique_ptr<StarvedThread>(new StarvedThread());
    const FailingAllocation failing(1);
    try {
      return Launch(std::move(made));
    } catch (...) {
      AAllocationFailed = failing.Failed();
      throw;
    }
  }
  ~StarvedThread() override { WaitFor(); }
  StarvedThread(const StarvedThread&) = delete;
  StarvedThread& operator=(const StarvedThread&) = delete;

 protected:
  void Execute() override {}

 private:
  StarvedThread() = default;
};

// The destructor's join waited for a thread that was never made.
TEST(Thread, StartWithoutMemoryForTheThreadLeavesAnObjectThatCanBeDestroyed) {
  const Watchdog watchdog(kDeadline, "destroying a thread that never started");
  bool failed = false;
  EXPECT_THROW(StarvedThread::Create(failed), std::bad_alloc);
  EXPECT_TRUE(failed);
}

TEST(Thread, BodyStartsOnlyOnceTheDerivedConstructorHasFinished) {
  for (int round = 0; round < 200; ++round) {
    auto thread = SlowlyBuiltThread::Create();
    thread->WaitFor();
    ASSERT_EQ(thread->seenSize, 1000u) << "round " << round;
    ASSERT_EQ(thread->seenMark, 42) << "round " << round;
  }
}

TEST(Thread, WaitForJoinsTheFinishedBody) {
  int result = 0;  // plain: only the join orders the body's write before the read
  auto thread = BodyThread::Create([&](BodyThread&) { result = 7; });
  thread->WaitFor();
  EXPECT_TRUE(thread->Finished());
  EXPECT_EQ(result, 7);
  EXPECT_EQ(thread->FatalException(), nullptr);
  thread->WaitFor();  // a second wait returns at once
}

TEST(Thread, NotFinishedWhileTheBodyRuns) {
  TEvent started(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"started");
  TEvent release(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"release");
  auto thread = BodyThread::Create([&](BodyThread&) {
    started.SetEvent();
    release.WaitFor(kDeadlineMs);
  });
  ASSERT_EQ(started.WaitFor(kDeadlineMs), TWaitResult::wrSignaled);
  EXPECT_FALSE(thread->Finished());
  release.SetEvent();
  thread->WaitFor();
  EXPECT_TRUE(thread->Finished());
}

struct BodyFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST(Thread, ExceptionEscapingTheBodyIsKeptForTheOwner) {
  auto thread = BodyThread::Create([](BodyThread&) { throw BodyFailure("body failed"); });
  thread->WaitFor();
  EXPECT_TRUE(thread->Finished());
  const std::exception_ptr error = thread->FatalException();
  ASSERT_NE(error, nullptr);
  try {
    std::rethrow_exception(error);
  } catch (const BodyFailure& e) {
    EXPECT_STREQ(e.what(), "body failed");
  } catch (...) {
    ADD_FAILURE() << "the kept exception changed its type";
  }
}

// What OnTerminate saw, written on the ending thread and read after WaitFor.
struct TerminateSeen {
  int calls = 0;
  std::thread::id thread;
  bool failed = false;
  bool finished = true;
  void OnTerminate(TThread* ASender) {
    ++calls;
    thread = std::this_thread::get_id();
    failed = ASender->FatalException() != nullptr;
    finished = ASender->Finished();
  }
};

TEST(Thread, OnTerminateRunsOnTheEndingThreadWithItsOutcomeBeforeWaitForReturns) {
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "body throws" : "body returns");
    TEvent release(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"release");
    std::thread::id bodyThread;
    auto thread = BodyThread::Create([&](BodyThread&) {
      bodyThread = std::this_thread::get_id();
      release.WaitFor(kDeadlineMs);
      if (throws) throw BodyFailure("body failed");
    });
    TerminateSeen seen;
    thread->SetOnTerminate(TNotifyThreadEvent::Of<&TerminateSeen::OnTerminate>(&seen));
    release.SetEvent();
    thread->WaitFor();
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.thread, bodyThread);
    EXPECT_EQ(seen.failed, throws) << "FatalException is set before OnTerminate";
    EXPECT_FALSE(seen.finished) << "Finished only once OnTerminate has returned";
  }
}

TEST(Thread, TerminateIsARequestTheBodyReads) {
  TEvent started(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"started");
  auto thread = BodyThread::Create([&](BodyThread& AThread) {
    started.SetEvent();
    while (!AThread.Terminated()) TThread::Sleep(1);  // a body polls its stop request by design
  });
  ASSERT_EQ(started.WaitFor(kDeadlineMs), TWaitResult::wrSignaled);
  EXPECT_FALSE(thread->Terminated());
  EXPECT_FALSE(thread->Finished()) << "nothing but the body itself ends it";
  thread->Terminate();
  EXPECT_TRUE(thread->Terminated());
  thread->WaitFor();
  EXPECT_TRUE(thread->Finished());
}

TEST(Thread, WaitForOnItselfThrows) {
  bool threw = false;
  auto thread = BodyThread::Create([&](BodyThread& AThread) {
    try {
      AThread.WaitFor();
    } catch (const std::logic_error&) {
      threw = true;
    }
  });
  thread->WaitFor();
  EXPECT_TRUE(threw);
}

TEST(Thread, SetFreeOnTerminateAfterTheStartThrows) {
  TEvent release(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"release");
  auto thread = BodyThread::Create([&](BodyThread&) { release.WaitFor(kDeadlineMs); });
  EXPECT_THROW(thread->SetFreeOnTerminate(true), std::logic_error);
  EXPECT_FALSE(thread->FreeOnTerminate());
  release.SetEvent();
  thread->WaitFor();
}

// Deletes itself when its body ends; its destructor tells the test. The test cannot join it, so
// the event it sets is shared: the test may not free it while the setter is still inside.
class SelfFreeingThread final : public TThread {
 public:
  static std::unique_ptr<SelfFreeingThread> Create(std::shared_ptr<TEvent> AGone,
                                                   TEvent* ARelease = nullptr,
                                                   SelfFreeingThread** ASelf = nullptr) {
    return Launch(std::unique_ptr<SelfFreeingThread>(
        new SelfFreeingThread(std::move(AGone), ARelease, ASelf)));
  }
  ~SelfFreeingThread() override { FGone->SetEvent(); }
  SelfFreeingThread(const SelfFreeingThread&) = delete;
  SelfFreeingThread& operator=(const SelfFreeingThread&) = delete;

 protected:
  void Execute() override {
    if (FRelease) FRelease->WaitFor(kDeadlineMs);
  }

 private:
  SelfFreeingThread(std::shared_ptr<TEvent> AGone, TEvent* ARelease, SelfFreeingThread** ASelf)
      : FGone(std::move(AGone)), FRelease(ARelease) {
    SetFreeOnTerminate(true);
    if (ASelf) *ASelf = this;
  }
  std::shared_ptr<TEvent> FGone;
  TEvent* FRelease;
};

std::shared_ptr<TEvent> NewGoneEvent() {
  return std::make_shared<TEvent>(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"gone");
}

TEST(Thread, SelfFreeingThreadDeletesItselfAndHandsOutNoOwner) {
  const auto gone = NewGoneEvent();
  EXPECT_EQ(SelfFreeingThread::Create(gone), nullptr);
  EXPECT_EQ(gone->WaitFor(kDeadlineMs), TWaitResult::wrSignaled);
}

// A short body may end and free the object while Launch is still returning: Launch must not
// touch the object after starting it.
TEST(Thread, ManyShortSelfFreeingThreads) {
  for (int round = 0; round < 300; ++round) {
    const auto gone = NewGoneEvent();
    ASSERT_EQ(SelfFreeingThread::Create(gone), nullptr);
    ASSERT_EQ(gone->WaitFor(kDeadlineMs), TWaitResult::wrSignaled) << "round " << round;
  }
}

// Stands for the worst timing: its body could end and free it the moment it starts, so Launch
// must have read everything it needs from it before. Its own FreeOnTerminate, which Launch calls,
// notes a read made once the thread has started (SetFreeOnTerminate refuses from then on).
class ProbedSelfFreeingThread final : public TThread {
 public:
  static void Create(std::shared_ptr<TEvent> AGone, TEvent& ARelease, bool& AReadAfterStart) {
    const auto owner = Launch(std::unique_ptr<ProbedSelfFreeingThread>(
        new ProbedSelfFreeingThread(std::move(AGone), ARelease, AReadAfterStart)));
    EXPECT_EQ(owner, nullptr);
  }
  ~ProbedSelfFreeingThread() override { FGone->SetEvent(); }
  ProbedSelfFreeingThread(const ProbedSelfFreeingThread&) = delete;
  ProbedSelfFreeingThread& operator=(const ProbedSelfFreeingThread&) = delete;

  bool FreeOnTerminate() {
    try {
      SetFreeOnTerminate(true);
    } catch (const std::logic_error&) {
      FReadAfterStart = true;
    }
    return TThread::FreeOnTerminate();
  }

 protected:
  void Execute() override { FRelease.WaitFor(kDeadlineMs); }

 private:
  ProbedSelfFreeingThread(std::shared_ptr<TEvent> AGone, TEvent& ARelease, bool& AReadAfterStart)
      : FGone(std::move(AGone)), FRelease(ARelease), FReadAfterStart(AReadAfterStart) {
    SetFreeOnTerminate(true);
  }
  std::shared_ptr<TEvent> FGone;
  TEvent& FRelease;
  bool& FReadAfterStart;
};

TEST(Thread, LaunchDoesNotReadASelfFreeingThreadAfterStartingIt) {
  const auto gone = NewGoneEvent();
  TEvent release(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"release");
  bool readAfterStart = false;
  ProbedSelfFreeingThread::Create(gone, release, readAfterStart);
  EXPECT_FALSE(readAfterStart) << "a short body may already have freed the object";
  release.SetEvent();
  EXPECT_EQ(gone->WaitFor(kDeadlineMs), TWaitResult::wrSignaled);
}

TEST(Thread, WaitForOnASelfFreeingThreadThrows) {
  const auto gone = NewGoneEvent();
  TEvent release(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"release");
  SelfFreeingThread* self = nullptr;
  SelfFreeingThread::Create(gone, &release, &self);
  ASSERT_NE(self, nullptr);
  EXPECT_TRUE(self->FreeOnTerminate());
  EXPECT_THROW(self->WaitFor(), std::logic_error);  // alive: its body waits for the release
  release.SetEvent();
  EXPECT_EQ(gone->WaitFor(kDeadlineMs), TWaitResult::wrSignaled);
}

TEST(Sleep, PausesLastAtLeastWhatTheyAsk) {
  constexpr int kSteps = 200;
  const auto start = Clock::now();
  for (int i = 0; i < kSteps; ++i) TThread::Sleep(1);
  EXPECT_GE(Clock::now() - start, 200ms) << "pauses shorter than asked";
}

// A pause's length counts from the call, whatever the thread did since its previous pause.
TEST(Sleep, APauseAfterAGapLastsItsFullLength) {
  TEvent never(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"never");
  TThread::Sleep(100);
  ASSERT_EQ(never.WaitFor(50), TWaitResult::wrTimeout);  // 50 ms of something else
  const auto start = Clock::now();
  TThread::Sleep(100);
  EXPECT_GE(Clock::now() - start, 100ms);
}

// Its destructor does not join, so its body may still run when the base destructor is reached.
class UnjoinedThread final : public TThread {
 public:
  static std::unique_ptr<UnjoinedThread> Create(std::function<void(UnjoinedThread&)> ABody) {
    return Launch(std::unique_ptr<UnjoinedThread>(new UnjoinedThread(std::move(ABody))));
  }

 protected:
  void Execute() override { FBody(*this); }

 private:
  explicit UnjoinedThread(std::function<void(UnjoinedThread&)> ABody) : FBody(std::move(ABody)) {}
  std::function<void(UnjoinedThread&)> FBody;
};

TEST(ThreadDeathTest, DestroyedWhileItsBodyRunsAbortsNamingTheClass) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TEvent running(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"running");
        auto thread = UnjoinedThread::Create([&](UnjoinedThread& AThread) {
          running.SetEvent();
          while (!AThread.Terminated()) TThread::Sleep(1);
        });
        // Inside its body: a thread not yet there would meet a vtable already being torn down.
        running.WaitFor(kDeadlineMs);
        thread.reset();
      },
      "UnjoinedThread.*still running");
}

TEST(Thread, BaseDestructorJoinsABodyThatHasEnded) {
  auto thread = UnjoinedThread::Create([](UnjoinedThread&) {});
  // Nothing signals the moment the flag turns, so it is watched, on the suite's deadline.
  const Clock::time_point until = Clock::now() + kDeadline;
  while (!thread->Finished() && Clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(thread->Finished());
  thread.reset();
}

}  // namespace

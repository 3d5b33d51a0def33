// The main-thread call queue, point by point: one ordered list, serving from the message loop and
// from a wait, synchronous calls, calls made on the main thread, shutdown, nesting and failures.
// The test's own thread is the queue's main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "TCallQueue.h"
#include "TEvent.h"
#include "TThread.h"
#include "TestSupport.h"

namespace {

using namespace testsupport;

constexpr std::uint32_t kDeadlineMs = 10'000;
const std::chrono::milliseconds kServeLimit = kDeadline;

struct CallFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<int> Iota(int ACount) {
  std::vector<int> values(static_cast<std::size_t>(ACount));
  std::iota(values.begin(), values.end(), 0);
  return values;
}

// Runs AProducer on a thread of its own and waits for it to end: everything it posted is pending.
void FromAnotherThread(std::function<void()> AProducer) {
  TestThread(std::move(AProducer)).Join();
}

// A waker that counts its wake-ups, as the UI backend's would deliver them to the loop.
class CountingWaker : public ICallQueueWaker {
 public:
  bool Wake() noexcept override {
    FWakes.Update([](int& AWakes) { ++AWakes; });
    return true;
  }
  int Wakes() const { return FWakes.Get(); }
  bool WaitForWakes(int ACount) {
    return FWakes.WaitUntil([ACount](int AWakes) { return AWakes >= ACount; });
  }
  // Waits for a wake-up after the first ASeen.
  bool WaitForWakeAfter(int ASeen) {
    return FWakes.WaitUntil([ASeen](int AWakes) { return AWakes > ASeen; });
  }

 private:
  Guarded<int> FWakes;
};

// A counting waker that takes a little while, so that a call is often in flight when it is
// removed, and that notes every call it gets while the test has not marked it installed.
class SlowWaker final : public CountingWaker {
 public:
  bool Wake() noexcept override {
    if (!installed.load()) late.fetch_add(1);
    const auto until = Clock::now() + 20us;
    while (Clock::now() < until) {
    }
    if (!installed.load()) late.fetch_add(1);
    return CountingWaker::Wake();
  }
  std::atomic<bool> installed{false};
  std::atomic<int> late{0};
};

// Opens the queue for each test with a counting waker installed.
class CallQueueTest : public testing::Test {
 protected:
  void SetUp() override {
    TCallQueue::Initialize();
    TCallQueue::InstallWaker(FWaker);
  }

  void TearDown() override {
    if (TCallQueue::IsOpen()) TCallQueue::Shutdown();
  }

  int Wakes() const { return FWaker.Wakes(); }
  bool WaitForWakes(int ACount) { return FWaker.WaitForWakes(ACount); }

  // The message loop: one ServePending per wake-up, until ADone holds on the main thread.
  bool ServeLikeTheMessageLoopUntil(const std::function<bool()>& ADone) {
    int seen = 0;
    while (!ADone()) {
      if (!FWaker.WaitForWakeAfter(seen)) return false;
      seen = FWaker.Wakes();
      TCallQueue::ServePending();
    }
    return true;
  }

  CountingWaker FWaker;
};

TEST_F(CallQueueTest, OpensOnceAndKnowsItsMainThread) {
  EXPECT_TRUE(TCallQueue::IsOpen());
  EXPECT_TRUE(TCallQueue::IsMainThread());
  EXPECT_THROW(TCallQueue::Initialize(), std::logic_error);
  bool otherIsMain = true;
  FromAnotherThread([&] { otherIsMain = TCallQueue::IsMainThread(); });
  EXPECT_FALSE(otherIsMain);
}

// 1. One list.

TEST_F(CallQueueTest, EachThreadsCallsRunInItsOrderAndASendRunsAfterItsEarlierPosts) {
  constexpr int kProducers = 4;
  constexpr int kCalls = 400;
  std::vector<int> next(kProducers, 0);  // per producer, touched only by calls on the main thread
  int ran = 0;
  int outOfOrder = 0;
  int notOnMain = 0;
  {
    std::vector<std::unique_ptr<TestThread>> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.push_back(std::make_unique<TestThread>([&, p] {
        for (int k = 0; k < kCalls; ++k) {
          const auto call = [&, p, k] {
            if (next[p] != k) ++outOfOrder;
            if (!TCallQueue::IsMainThread()) ++notOnMain;
            next[p] = k + 1;
            ++ran;
          };
          if (k % 25 == 24) {
            TCallQueue::Send(call);
            // Returned only once it ran, after every earlier post of this thread.
            EXPECT_EQ(next[p], k + 1) << "producer " << p;
          } else {
            TCallQueue::Post(call);
          }
        }
      }));
    }
    ASSERT_TRUE(ServeLikeTheMessageLoopUntil([&] { return ran == kProducers * kCalls; }));
  }
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(notOnMain, 0);
}

TEST_F(CallQueueTest, CallsFromDifferentThreadsRunInTheOrderTheyWerePosted) {
  // A baton passes round the threads; whoever holds it posts (or sends) the next ticket, so the
  // tickets enter the list in a known order across threads.
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::vector<std::unique_ptr<TEvent>> turn;
  for (int t = 0; t < kThreads; ++t) {
    turn.push_back(
        std::make_unique<TEvent>(nullptr, TEventReset::Auto, TEventState::NonSignaled, u"turn"));
  }
  std::vector<int> order;  // main thread only
  {
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.push_back(std::make_unique<TestThread>([&, t] {
        for (int r = 0; r < kRounds; ++r) {
          ASSERT_EQ(turn[static_cast<std::size_t>(t)]->WaitFor(kDeadlineMs),
                    TWaitResult::wrSignaled);
          const int ticket = r * kThreads + t;
          const auto call = [&order, ticket] { order.push_back(ticket); };
          if (ticket % 3 == 0) {
            TCallQueue::Send(call);
          } else {
            TCallQueue::Post(call);
          }
          turn[static_cast<std::size_t>((t + 1) % kThreads)]->SetEvent();
        }
      }));
    }
    turn[0]->SetEvent();
    ASSERT_TRUE(ServeLikeTheMessageLoopUntil(
        [&] { return order.size() == static_cast<std::size_t>(kThreads * kRounds); }));
  }
  EXPECT_EQ(order, Iota(kThreads * kRounds));
}

// 2. Serving.

TEST_F(CallQueueTest, ManyPostsWhileNothingIsServedWakeTheLoopOnce) {
  std::vector<int> order;
  std::thread::id poster;
  FromAnotherThread([&] {
    poster = std::this_thread::get_id();
    for (int k = 0; k < 100; ++k) TCallQueue::Post([&order, k] { order.push_back(k); });
  });
  EXPECT_EQ(Wakes(), 1);
  EXPECT_TRUE(order.empty()) << "nothing runs off the main thread or before it serves";

  EXPECT_TRUE(TCallQueue::ServePending()) << "one wake-up serves everything pending";
  EXPECT_EQ(order, Iota(100));
  EXPECT_FALSE(TCallQueue::ServePending());

  FromAnotherThread([&] { TCallQueue::Post([&order] { order.push_back(100); }); });
  EXPECT_EQ(Wakes(), 2) << "the first post after serving wakes the loop again";
  TCallQueue::ServePending();
  EXPECT_EQ(order.size(), 101u);
}

TEST_F(CallQueueTest, TheWakerIsCalledOnThePostingThread) {
  struct PosterCheck : ICallQueueWaker {
    bool Wake() noexcept override {
      if (poster == std::this_thread::get_id()) hits.fetch_add(1);
      return true;
    }
    std::thread::id poster;
    std::atomic<int> hits{0};
  } waker;
  TCallQueue::InstallWaker(waker);
  FromAnotherThread([&] {
    waker.poster = std::this_thread::get_id();
    TCallQueue::Post([] {});
  });
  EXPECT_EQ(waker.hits.load(), 1);
  TCallQueue::ServePending();
  TCallQueue::RemoveWaker(waker);  // it goes now
}

// A steady stream of posts must not keep one ServePending from returning to the message loop.
TEST_F(CallQueueTest, ServePendingRunsOnlyWhatWasPendingWhenItStarted) {
  bool late = false;
  FromAnotherThread([&] {
    TCallQueue::Post([&] {
      // Runs on the main thread, inside ServePending: another thread posts now.
      FromAnotherThread([&] { TCallQueue::Post([&] { late = true; }); });
    });
  });
  EXPECT_TRUE(TCallQueue::ServePending());
  EXPECT_FALSE(late);
  EXPECT_EQ(Wakes(), 2) << "the late call has no wake-up of its own";
  EXPECT_TRUE(TCallQueue::ServePending());
  EXPECT_TRUE(late);
}

TEST_F(CallQueueTest, ServeUntilRunsCallsAsTheyArriveAndReturnsWhenItsConditionHolds) {
  std::atomic<bool> done{false};
  int ran = 0;
  TestThread producer([&] {
    for (int k = 0; k < 5; ++k) TCallQueue::Send([&] { ++ran; });  // each needs the main thread
    done.store(true);
    TCallQueue::NotifyMain();
  });
  EXPECT_TRUE(TCallQueue::ServeUntil([&] { return done.load(); }, kServeLimit));
  producer.Join();
  EXPECT_EQ(ran, 5);
}

TEST_F(CallQueueTest, ServeUntilChecksItsConditionBeforeEachCall) {
  int ran = 0;
  FromAnotherThread([&] {
    for (int k = 0; k < 3; ++k) TCallQueue::Post([&] { ++ran; });
  });
  EXPECT_TRUE(TCallQueue::ServeUntil([&] { return ran == 1; }, kServeLimit));
  EXPECT_EQ(ran, 1) << "ran past its condition";
  EXPECT_TRUE(TCallQueue::ServePending()) << "the rest stayed pending";
  EXPECT_EQ(ran, 3);
}

TEST_F(CallQueueTest, ServeUntilGivesUpAtItsTimeout) {
  const auto start = Clock::now();
  EXPECT_FALSE(TCallQueue::ServeUntil([] { return false; }, std::chrono::milliseconds(30)));
  EXPECT_GE(Clock::now() - start, 29ms);
}

// Its condition may take a lock that a thread holds while it posts (as the form's monitor is held
// while the total is posted): a condition run under the queue's own lock deadlocked with that post.
TEST_F(CallQueueTest, ServeUntilsConditionMayTakeALockThatAPosterHolds) {
  const Watchdog watchdog(kDeadline, "ServeUntil with a poster holding its condition's lock");
  std::mutex lock;
  bool done = false;  // guarded by lock
  TestThread poster([&] {
    for (int k = 0; k < 2000; ++k) {
      const std::lock_guard guard(lock);
      TCallQueue::Post([] {});  // wakes the main thread, which may be checking the condition
    }
    {
      const std::lock_guard guard(lock);
      done = true;
    }
    TCallQueue::NotifyMain();
  });
  EXPECT_TRUE(TCallQueue::ServeUntil(
      [&] {
        const std::lock_guard guard(lock);
        return done;
      },
      kServeLimit));
}

// A flood that never lets the list run empty: each call returns only once the next is posted.
// The serving used to go on for as long as the calls came.
TEST_F(CallQueueTest, ServeUntilGivesUpAtItsTimeoutWhileCallsKeepComing) {
  const Watchdog watchdog(kDeadline, "ServeUntil during a flood");
  Guarded<int> started;  // the newest call that has begun to run
  Guarded<int> posted;   // the newest call posted
  std::atomic<bool> stop{false};
  const auto post = [&](int AIndex) {
    TCallQueue::Post([&, AIndex] {
      started.Update([AIndex](int& AStarted) { AStarted = AIndex; });
      (void)posted.WaitUntil([&](int APosted) { return APosted > AIndex || stop.load(); });
    });
    posted.Update([AIndex](int& APosted) { APosted = AIndex; });
  };
  TestThread poster([&] {
    post(1);
    for (int k = 1; started.WaitUntil([&](int AStarted) { return AStarted >= k || stop.load(); });
         ++k) {
      if (stop.load()) return;
      post(k + 1);
    }
  });
  EXPECT_FALSE(TCallQueue::ServeUntil([] { return false; }, std::chrono::milliseconds(50)));
  EXPECT_GT(started.Get(), 1) << "the flood had begun";
  stop.store(true);
  started.Update([](int&) {});
  posted.Update([](int&) {});
  poster.Join();
}

TEST_F(CallQueueTest, NotifyMainMakesServeUntilCheckAgain) {
  std::atomic<bool> done{false};
  TestThread other([&] {
    done.store(true);
    TCallQueue::NotifyMain();
  });
  EXPECT_TRUE(TCallQueue::ServeUntil([&] { return done.load(); }, kServeLimit));
}

TEST_F(CallQueueTest, WaitForOnTheMainThreadServesTheThreadsPostsAndSends) {
  std::vector<int> order;
  auto thread = BodyThread::Create([&](BodyThread&) {
    for (int k = 0; k < 20; ++k) {
      const auto call = [&order, k] { order.push_back(k); };
      if (k % 4 == 3) {
        TCallQueue::Send(call);  // would deadlock if the waiting main thread did not serve
      } else {
        TCallQueue::Post(call);
      }
    }
  });
  thread->WaitFor();
  EXPECT_EQ(order, Iota(20)) << "the last call was a Send: everything before it ran too";
}

TEST_F(CallQueueTest, WaitForReturnsOnceTheThreadHasEndedWithoutRunningWhatIsPending) {
  bool sent = false;
  bool later = false;
  auto thread = BodyThread::Create([&](BodyThread&) { TCallQueue::Send([&] { sent = true; }); });
  ASSERT_TRUE(TCallQueue::ServeUntil([&] { return thread->Finished(); }, kServeLimit));
  EXPECT_TRUE(sent);

  FromAnotherThread([&] { TCallQueue::Post([&] { later = true; }); });
  thread->WaitFor();
  EXPECT_FALSE(later) << "the wait ran a pending call although the thread had ended";
  EXPECT_TRUE(TCallQueue::ServePending());
  EXPECT_TRUE(later);
}

// 3. Synchronous calls.

TEST_F(CallQueueTest, SendReturnsOnlyOnceTheCallHasRunOnTheMainThread) {
  const std::thread::id mainId = std::this_thread::get_id();
  std::thread::id ranOn;
  int value = 0;  // plain: the Send's return must order the call's write before the read
  std::atomic<bool> done{false};
  TestThread sender([&] {
    TCallQueue::Send([&] {
      ranOn = std::this_thread::get_id();
      value = 5;
    });
    EXPECT_EQ(value, 5);
    EXPECT_EQ(ranOn, mainId);
    done.store(true);
    TCallQueue::NotifyMain();
  });
  EXPECT_TRUE(TCallQueue::ServeUntil([&] { return done.load(); }, kServeLimit));
}

TEST_F(CallQueueTest, AnExceptionThrownBySentCallReachesTheSender) {
  std::atomic<bool> done{false};
  TestThread sender([&] {
    try {
      TCallQueue::Send([] { throw CallFailure("sent call failed"); });
      ADD_FAILURE() << "no exception reached the sender";
    } catch (const CallFailure& e) {
      EXPECT_STREQ(e.what(), "sent call failed");
    }
    int after = 0;
    TCallQueue::Send([&] { after = 1; });  // the queue still works
    EXPECT_EQ(after, 1);
    done.store(true);
    TCallQueue::NotifyMain();
  });
  EXPECT_TRUE(TCallQueue::ServeUntil([&] { return done.load(); }, kServeLimit))
      << "the failure escaped to the main thread";
}

// 4. Calls made on the main thread.

TEST_F(CallQueueTest, CallsMadeOnTheMainThreadRunAtOnce) {
  int ran = 0;
  TCallQueue::Post([&] { ++ran; });
  EXPECT_EQ(ran, 1);
  TCallQueue::Send([&] { ++ran; });
  EXPECT_EQ(ran, 2);
  EXPECT_THROW(TCallQueue::Send([] { throw CallFailure("at once"); }), CallFailure);
  TCallQueue::Post([&] {
    TCallQueue::Post([&] { ++ran; });  // no lock held: a call may post again
    EXPECT_EQ(ran, 3);
  });
  EXPECT_EQ(ran, 3);
  EXPECT_EQ(Wakes(), 0);
  EXPECT_FALSE(TCallQueue::ServePending()) << "nothing was queued";
}

// 5. Shutdown.

TEST_F(CallQueueTest, ShutdownDiscardsPendingPostsWithoutRunningThem) {
  const auto token = std::make_shared<int>(0);
  int ran = 0;
  FromAnotherThread([&] {
    for (int k = 0; k < 10; ++k) TCallQueue::Post([&ran, token] { ++ran; });
  });
  EXPECT_EQ(token.use_count(), 11);
  TCallQueue::Shutdown();
  EXPECT_EQ(token.use_count(), 1) << "discarded calls were not destroyed";
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(TCallQueue::IsOpen());
}

TEST_F(CallQueueTest, ShutdownReleasesAThreadBlockedInSend) {
  bool ran = false;
  Guarded<int> outcome;  // 1 ran, 2 discarded
  TestThread sender([&] {
    try {
      TCallQueue::Send([&] { ran = true; });
      outcome.Update([](int& AOutcome) { AOutcome = 1; });
    } catch (const ECallDiscarded&) {
      outcome.Update([](int& AOutcome) { AOutcome = 2; });
    }
  });
  ASSERT_TRUE(WaitForWakes(1)) << "the synchronous call never entered the list";
  TCallQueue::Shutdown();
  EXPECT_TRUE(outcome.WaitUntil([](int AOutcome) { return AOutcome != 0; }))
      << "the sender is still blocked";
  sender.Join();
  EXPECT_EQ(outcome.Get(), 2);
  EXPECT_FALSE(ran);
}

TEST_F(CallQueueTest, AfterShutdownPostDiscardsAndSendThrowsOnEveryThread) {
  TCallQueue::Shutdown();
  const auto token = std::make_shared<int>(0);
  bool ran = false;

  TCallQueue::Post([&ran, token] { ran = true; });
  EXPECT_EQ(token.use_count(), 1);
  EXPECT_THROW(TCallQueue::Send([&] { ran = true; }), ECallDiscarded);

  FromAnotherThread([&] {
    TCallQueue::Post([&ran, token] { ran = true; });
    EXPECT_EQ(token.use_count(), 1);
    EXPECT_THROW(TCallQueue::Send([&] { ran = true; }), ECallDiscarded);
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(Wakes(), 0);
}

// Regression: producers posting in a tight loop while the main thread shuts the queue down. Every
// call is run or destroyed, every sender returns or is released, and the waker may go the moment
// Shutdown returns. Several rounds, each with a fresh queue and waker.
TEST_F(CallQueueTest, ShutdownWhileProducersPost) {
  constexpr int kProducers = 4;
  constexpr int kRounds = 10;
  TCallQueue::Shutdown();  // the fixture's queue; each round opens its own

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    TCallQueue::Initialize();
    auto waker = std::make_unique<SlowWaker>();
    waker->installed.store(true);
    TCallQueue::InstallWaker(*waker);
    const auto token = std::make_shared<int>(0);
    int ran = 0;
    std::atomic<int> released{0};
    std::vector<std::unique_ptr<TestThread>> producers;
    for (int p = 0; p < kProducers; ++p) {
      producers.push_back(std::make_unique<TestThread>([&, token] {
        for (int k = 0;; ++k) {
          if (k % 16 != 15) {
            TCallQueue::Post([&ran, token] { ++ran; });
            continue;
          }
          try {
            TCallQueue::Send([&ran, token] { ++ran; });
          } catch (const ECallDiscarded&) {
            released.fetch_add(1);
            TCallQueue::Post([&ran, token] { ++ran; });  // after shutdown: discarded at once
            return;
          }
        }
      }));
    }
    int seen = 0;
    bool served = true;
    while (served && ran < 500) {
      served = waker->WaitForWakeAfter(seen);
      seen = waker->Wakes();
      TCallQueue::ServePending();
    }
    TCallQueue::Shutdown();
    waker->installed.store(false);
    EXPECT_EQ(waker->late.load(), 0);
    waker.reset();  // a call still running now would touch freed memory
    for (auto& producer : producers) producer->Join();
    ASSERT_TRUE(served) << "no wake-up came";
    EXPECT_EQ(released.load(), kProducers);
    EXPECT_EQ(token.use_count(), 1) << "a call was neither run nor destroyed";
  }
}

// Installing, replacing and removing the waker.

// Regression: a thread posts in a tight loop while the main thread installs, replaces and removes
// wakers. A post sees one waker or none, whole: a hook and its context stored apart were once
// read apart, so the old hook ran with the new context, or with none. And once a waker is
// removed (or replaced), no call on it is still running.
TEST_F(CallQueueTest, HookInstalledAndRemovedWhilePostingNeverSeesATornPair) {
  constexpr int kCycles = 400;
  TCallQueue::RemoveWaker(FWaker);
  SlowWaker wakers[2];
  std::atomic<bool> stop{false};
  // Posts as fast as it can, but leaves the main thread a short list to serve: an unbounded
  // flood makes each cycle's ServePending slow on a loaded machine or under Wine.
  std::atomic<int> pending{0};
  TestThread poster([&] {
    while (!stop.load()) {
      if (pending.load() > 256) {
        std::this_thread::yield();
        continue;
      }
      pending.fetch_add(1);
      TCallQueue::Post([&pending] { pending.fetch_sub(1); });
    }
  });
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SlowWaker& first = wakers[cycle % 2];
    SlowWaker& second = wakers[1 - cycle % 2];
    const int seen = first.Wakes();
    first.installed.store(true);
    TCallQueue::InstallWaker(first);
    TCallQueue::ServePending();  // no wake-up outstanding: the poster's next post asks for one
    ASSERT_TRUE(first.WaitForWakeAfter(seen)) << "cycle " << cycle << ": no post woke the waker";
    TCallQueue::ServePending();  // and the one after races what follows
    if (cycle % 4 < 2) {
      TCallQueue::RemoveWaker(first);
      first.installed.store(false);
    } else {
      second.installed.store(true);
      TCallQueue::InstallWaker(second);
      first.installed.store(false);
      TCallQueue::ServePending();
      TCallQueue::RemoveWaker(second);
      second.installed.store(false);
    }
  }
  stop.store(true);
  poster.Join();
  EXPECT_EQ(wakers[0].late.load() + wakers[1].late.load(), 0)
      << "a waker was called while it was not installed";
}

TEST_F(CallQueueTest, InstallingAWakerWhileCallsArePendingWakesAtOnce) {
  int ran = 0;
  // Pending while no waker was installed: those posts woke nobody.
  TCallQueue::RemoveWaker(FWaker);
  FromAnotherThread([&] { TCallQueue::Post([&] { ++ran; }); });
  CountingWaker late;
  TCallQueue::InstallWaker(late);
  EXPECT_EQ(late.Wakes(), 1);

  // Pending with a wake-up delivered to a waker since replaced, whose loop may never serve it.
  CountingWaker replacement;
  TCallQueue::InstallWaker(replacement);
  EXPECT_EQ(replacement.Wakes(), 1);
  EXPECT_EQ(late.Wakes(), 1);

  EXPECT_TRUE(TCallQueue::ServePending());
  EXPECT_EQ(ran, 1);
  CountingWaker idle;
  TCallQueue::InstallWaker(idle);
  EXPECT_EQ(idle.Wakes(), 0) << "woken with nothing pending";
  TCallQueue::RemoveWaker(idle);
}

// 2, coalescing: one wake-up outstanding at a time, whoever serves.

TEST_F(CallQueueTest, ServeUntilLetsNoWakeUpsPileUpForTheLoop) {
  int ran = 0;
  FromAnotherThread([&] { TCallQueue::Post([&] { ++ran; }); });
  ASSERT_EQ(Wakes(), 1);
  ASSERT_TRUE(TCallQueue::ServeUntil([&] { return ran == 1; }, kServeLimit));
  // The loop's wake-up is still on its way: the next post needs none of its own.
  FromAnotherThread([&] { TCallQueue::Post([&] { ++ran; }); });
  EXPECT_EQ(Wakes(), 1);
  EXPECT_TRUE(TCallQueue::ServePending());
  EXPECT_EQ(ran, 2);
  FromAnotherThread([&] { TCallQueue::Post([&] { ++ran; }); });
  EXPECT_EQ(Wakes(), 2);
}

TEST_F(CallQueueTest, AWakeUpThatWasNotDeliveredIsAskedForAgainByTheNextPost) {
  struct FlakyWaker : ICallQueueWaker {
    bool Wake() noexcept override { return ++calls > 1; }  // the first delivery fails
    std::atomic<int> calls{0};
  } waker;
  TCallQueue::InstallWaker(waker);
  FromAnotherThread([] { TCallQueue::Post([] {}); });
  EXPECT_EQ(waker.calls.load(), 1);
  FromAnotherThread([] { TCallQueue::Post([] {}); });
  EXPECT_EQ(waker.calls.load(), 2) << "stuck believing the failed wake-up was on its way";
  FromAnotherThread([] { TCallQueue::Post([] {}); });
  EXPECT_EQ(waker.calls.load(), 2) << "the delivered wake-up was not counted as outstanding";
  TCallQueue::RemoveWaker(waker);
}

// The list's own bookkeeping: the newest entry leaves it only once nobody links to it any more,
// the placeholder behind it is passed once, and a closed list starts afresh. Each row is a script
// run on the fixture's queue: 'p' another thread posts the next call and ends, 'd' another thread
// sends it while the main thread serves, 's' one ServePending, 'r' shutdown and open again. Every
// call must run in the order given or be destroyed unrun; a call linked to after it was freed is
// what AddressSanitizer reports here.
struct ListScript {
  const char* fault;
  const char* steps;
  std::vector<int> ran;
};

const ListScript kListScripts[] = {
    {"the newest entry is not taken until another one follows it", "ps", {0}},
    {"a posted entry freed as the newest is linked to by the next post", "pspsps", {0, 1, 2}},
    {"a sent entry, gone with its sender, is linked to by the next post", "dpsdps", {0, 1, 2, 3}},
    {"entries behind the placeholder are skipped or run twice", "psppps", {0, 1, 2, 3}},
    {"closing stops at the placeholder in the middle of the list", "pspprps", {0, 3}},
    {"a reopened list still holds what was discarded", "pprps", {2}},
    {"a list closed when drained to its placeholder reopens with a stale link",
     "psrpsps",
     {0, 1, 2}},
};

TEST_F(CallQueueTest, TheListKeepsEveryEntryUntilItRunsOrIsDiscarded) {
  for (const ListScript& script : kListScripts) {
    SCOPED_TRACE(script.fault);
    const auto token = std::make_shared<int>(0);
    std::vector<int> ran;
    int next = 0;
    for (const char* step = script.steps; *step != 0; ++step) {
      const int call = next;
      const auto run = [&ran, call, token] { ran.push_back(call); };
      switch (*step) {
        case 'p':
          ++next;
          FromAnotherThread([&] { TCallQueue::Post(run); });
          break;
        case 'd': {
          ++next;
          std::atomic<bool> sent{false};
          TestThread sender([&] {
            TCallQueue::Send(run);
            sent.store(true);
            TCallQueue::NotifyMain();
          });
          ASSERT_TRUE(TCallQueue::ServeUntil([&] { return sent.load(); }, kServeLimit));
          break;
        }
        case 's':
          TCallQueue::ServePending();
          break;
        case 'r':
          TCallQueue::Shutdown();
          TCallQueue::Initialize();
          TCallQueue::InstallWaker(FWaker);
          break;
      }
    }
    TCallQueue::Shutdown();
    EXPECT_EQ(ran, script.ran);
    EXPECT_EQ(token.use_count(), 1) << "a call was neither run nor destroyed";
    TCallQueue::Initialize();
    TCallQueue::InstallWaker(FWaker);
  }
}

// Nesting and failures.

TEST_F(CallQueueTest, ANestedServeLetsNoNewerCallOvertakeAnOlderOne) {
  std::vector<std::string> order;
  FromAnotherThread([&] {
    TCallQueue::Post([&] {
      order.push_back("A-start");
      // D is posted now, behind B and C, which are still pending.
      FromAnotherThread([&] { TCallQueue::Post([&] { order.push_back("D"); }); });
      TCallQueue::ServePending();
      order.push_back("A-end");
    });
    TCallQueue::Post([&] { order.push_back("B"); });
    TCallQueue::Post([&] { order.push_back("C"); });
  });
  TCallQueue::ServePending();
  TCallQueue::ServePending();  // D, if the nested serving left it for its own wake-up
  EXPECT_EQ(order, (std::vector<std::string>{"A-start", "B", "C", "D", "A-end"}));
}

TEST_F(CallQueueTest, ANestedServeUntilKeepsTheOrderToo) {
  std::vector<std::string> order;
  FromAnotherThread([&] {
    TCallQueue::Post([&] {
      order.push_back("A-start");
      ASSERT_TRUE(TCallQueue::ServeUntil([&] { return order.back() == "B"; }, kServeLimit));
      order.push_back("A-end");
    });
    TCallQueue::Post([&] { order.push_back("B"); });
    TCallQueue::Post([&] { order.push_back("C"); });
  });
  TCallQueue::ServePending();
  EXPECT_EQ(order, (std::vector<std::string>{"A-start", "B", "A-end", "C"}));
}

TEST_F(CallQueueTest, AnExceptionFromAPostedCallLeavesServePendingAndTheRestStaysPending) {
  std::vector<std::string> order;
  FromAnotherThread([&] {
    TCallQueue::Post([&] { order.push_back("A"); });
    TCallQueue::Post([&] {
      order.push_back("B");
      throw CallFailure("posted call failed");
    });
    TCallQueue::Post([&] { order.push_back("C"); });
  });
  ASSERT_EQ(Wakes(), 1);
  EXPECT_THROW(TCallQueue::ServePending(), CallFailure);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Wakes(), 2) << "C is pending, but the message loop is not woken for it";

  EXPECT_TRUE(TCallQueue::ServePending());
  EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(CallQueueTest, AnExceptionFromAPostedCallLeavesServeUntil) {
  std::vector<std::string> order;
  FromAnotherThread([&] {
    TCallQueue::Post([&] { throw CallFailure("posted call failed"); });
    TCallQueue::Post([&] { order.push_back("after"); });
  });
  EXPECT_THROW(TCallQueue::ServeUntil([] { return false; }, kServeLimit), CallFailure);
  EXPECT_TRUE(order.empty());
  EXPECT_TRUE(TCallQueue::ServeUntil([&] { return !order.empty(); }, kServeLimit));
}

}  // namespace

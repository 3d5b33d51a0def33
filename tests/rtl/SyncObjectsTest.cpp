// Events and monitors across threads.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "TEvent.h"
#include "TMonitor.h"
#include "TestSupport.h"

namespace {

using namespace testsupport;

// Limits the waits that are expected to succeed, so that a lost wake-up fails the test instead of
// hanging it. Waits that are expected to time out use a short time of their own.
constexpr std::uint32_t kDeadlineMs = 10'000;

// Threads that each wait once on an event and count their release.
class Waiters {
 public:
  // Returns only after every thread has reported its arrival. The threads hold this object and the
  // event by reference, so both must stay in place until Join.
  Waiters(TEvent& AEvent, int ACount, std::uint32_t ATimeoutMs) {
    for (int i = 0; i < ACount; ++i) {
      FThreads.push_back(std::make_unique<TestThread>([this, &AEvent, ATimeoutMs] {
        // Counted before the wait begins, so a full count does not yet prove that the threads are
        // blocked.
        FArrived.Update([](int& ACount) { ++ACount; });
        if (AEvent.WaitFor(ATimeoutMs) == TWaitResult::wrSignaled) {
          FReleased.Update([](int& ACount) { ++ACount; });
        }
      }));
    }
    FArrived.WaitUntil([ACount](int AArrived) { return AArrived == ACount; });
    // Nobody passes an unsignalled event; the pause also lets every waiter block in its wait.
    EXPECT_FALSE(FReleased.WaitUntil([](int AReleased) { return AReleased > 0; }, 20ms));
  }

  bool WaitForReleased(int ACount) {
    // Passes at ACount or more; a caller that needs the exact number also checks Released.
    return FReleased.WaitUntil([ACount](int AReleased) { return AReleased >= ACount; });
  }
  int Released() const { return FReleased.Get(); }
  void Join() {
    for (auto& thread : FThreads) thread->Join();
  }

 private:
  Guarded<int> FArrived;
  Guarded<int> FReleased;
  // Declared after the counters, so it is destroyed before them, as the threads' code uses both.
  std::vector<std::unique_ptr<TestThread>> FThreads;
};

TEST(Event, ManualResetStaysSignalledForEveryWaiterUntilReset) {
  TEvent event(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"manual");
  // A timeout of 0 only polls the state, which is how these tests look at an event without
  // blocking.
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);

  // No timeout: a set that wakes only some of them must not be covered up by one.
  Waiters waiters(event, 4, TEvent::Infinite);
  event.SetEvent();
  EXPECT_TRUE(waiters.WaitForReleased(4)) << "one set must release every waiter";
  waiters.Join();

  // Several polls in a row show that a wait does not use up a manual event's signal.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled) << i;
  event.ResetEvent();
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(Event, AutoResetReleasesOneWaiterPerSet) {
  TEvent event(nullptr, TEventReset::Auto, TEventState::NonSignaled, u"auto");
  constexpr int kWaiters = 4;
  Waiters waiters(event, kWaiters, kDeadlineMs);
  for (int set = 1; set <= kWaiters; ++set) {
    event.SetEvent();
    // The release must be seen before the next set: an auto-reset event does not count its sets,
    // so two in quick succession could wake a single waiter.
    ASSERT_TRUE(waiters.WaitForReleased(set)) << set;
    EXPECT_EQ(waiters.Released(), set) << "one set released more than one waiter";
  }
  waiters.Join();
  // With every waiter gone, a signal left over would let this poll through.
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout) << "every set was used up by its waiter";
}

TEST(Event, AutoResetSetBeforeTheWaitIsKeptForOneWait) {
  TEvent event(nullptr, TEventReset::Auto, TEventState::NonSignaled, u"auto");
  event.SetEvent();
  event.SetEvent();  // not counted: still one wake-up
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(Event, ResetClearsAPendingAutoResetSet) {
  TEvent event(nullptr, TEventReset::Auto, TEventState::NonSignaled, u"auto");
  event.SetEvent();
  event.ResetEvent();
  EXPECT_EQ(event.WaitFor(0), TWaitResult::wrTimeout);
}

TEST(Event, TimedWaitOnAnUnsignalledEventTimesOutAfterItsTimeout) {
  TEvent event(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"never");
  const auto start = Clock::now();
  EXPECT_EQ(event.WaitFor(30), TWaitResult::wrTimeout);
  // The limit is 1 ms below the timeout to allow for rounding between the wait's timer and this
  // clock.
  EXPECT_GE(Clock::now() - start, 29ms) << "the wait gave up early";
}

TEST(Event, InitialStateSignalled) {
  TEvent manual(nullptr, TEventReset::Manual, TEventState::Signaled, u"m");
  EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(manual.WaitFor(0), TWaitResult::wrSignaled);
  TEvent automatic(nullptr, TEventReset::Auto, TEventState::Signaled, u"a");
  // The first wait takes the initial signal, so the second finds none; the manual event above lets
  // both through.
  EXPECT_EQ(automatic.WaitFor(0), TWaitResult::wrSignaled);
  EXPECT_EQ(automatic.WaitFor(0), TWaitResult::wrTimeout);
}

// Windows kernel events created under one name are one object. Here the name must be a mere label:
// setting the first event leaves the second unsignalled.
TEST(Event, KeepsItsNameAndSharesNoStateWithAnEventOfTheSameName) {
  const String name = u"{5A0C6B1E-0000-4000-8000-000000000001}";
  TEvent first(nullptr, TEventReset::Manual, TEventState::NonSignaled, name);
  TEvent second(nullptr, TEventReset::Manual, TEventState::NonSignaled, name);
  EXPECT_EQ(first.Name(), name);
  first.SetEvent();
  EXPECT_EQ(second.WaitFor(0), TWaitResult::wrTimeout);
  EXPECT_EQ(first.WaitFor(0), TWaitResult::wrSignaled);
}

// Monitors

TEST(Monitor, OwnerMayEnterAgainAndMustExitAsOften) {
  // The monitor belongs to an address, so a plain int serves as the object.
  int object = 0;
  TMonitor::Enter(&object);
  TMonitor::Enter(&object);
  TMonitor::Exit(&object);
  TMonitor::Exit(&object);
  EXPECT_THROW(TMonitor::Exit(&object), ESyncLockException) << "exited more often than entered";
}

TEST(Monitor, LockMakesANonAtomicCounterExact) {
  int object = 0;
  long counter = 0;  // plain on purpose: only the monitor orders the increments
  constexpr int kRounds = 100'000;
  {
    // The inner block ends the life of both threads before the counter is read. The exact total
    // relies on a TestThread's destruction waiting for its work to finish.
    const auto work = [&] {
      for (int i = 0; i < kRounds; ++i) {
        TMonitor::Lock lock(&object);
        ++counter;
      }
    };
    TestThread a(work);
    TestThread b(work);
  }
  EXPECT_EQ(counter, 2L * kRounds);
}

TEST(Monitor, WaiterEntersOnlyAfterTheHoldersLastExit) {
  int object = 0;
  int stage = 0;  // written by the holder under the monitor, read by the waiter inside it
  TEvent arrived(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"arrived");
  TEvent entered(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"entered");
  int seen = -1;

  // Entered twice, so the first Exit below brings the count from 2 to 1 and only the second sets
  // the monitor free.
  TMonitor::Enter(&object);
  TMonitor::Enter(&object);
  TestThread waiter([&] {
    arrived.SetEvent();
    TMonitor::Enter(&object);
    seen = stage;
    TMonitor::Exit(&object);
    entered.SetEvent();
  });
  // Makes sure that the waiter is running and about to enter; without it the short wait below
  // could time out merely because the thread had not started.
  ASSERT_EQ(arrived.WaitFor(kDeadlineMs), TWaitResult::wrSignaled);
  stage = 1;
  TMonitor::Exit(&object);
  // Still held once: a waiter let in now would show up here.
  EXPECT_EQ(entered.WaitFor(20), TWaitResult::wrTimeout) << "entered while the owner held it";
  // Written before the last Exit, so a waiter that enters at the right time reads 2; a 1 or 0
  // would mean that it got in early.
  stage = 2;
  TMonitor::Exit(&object);
  ASSERT_EQ(entered.WaitFor(kDeadlineMs), TWaitResult::wrSignaled);
  waiter.Join();
  EXPECT_EQ(seen, 2);
}

TEST(Monitor, ExitByAThreadThatDoesNotHoldItThrowsAndChangesNothing) {
  int object = 0;
  int never = 0;
  TMonitor::Enter(&object);
  // Plain flags suffice, since they are read only after Join.
  bool threwForHeld = false;
  bool threwForNeverEntered = false;
  TestThread([&] {
    try {
      TMonitor::Exit(&object);
    } catch (const ESyncLockException&) {
      threwForHeld = true;
    }
    // The second case is an object that no thread has entered, as opposed to one held by another
    // thread.
    try {
      TMonitor::Exit(&never);
    } catch (const ESyncLockException&) {
      threwForNeverEntered = true;
    }
  }).Join();
  EXPECT_TRUE(threwForHeld);
  EXPECT_TRUE(threwForNeverEntered);

  // The owner still holds it exactly once.
  TEvent entered(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"entered");
  TestThread other([&] {
    TMonitor::Lock lock(&object);
    entered.SetEvent();
  });
  // A timeout here shows that the refused Exit did not lower the owner's count. The Exit that
  // follows must then be enough to let the other thread in.
  EXPECT_EQ(entered.WaitFor(20), TWaitResult::wrTimeout) << "the failed exit released it";
  TMonitor::Exit(&object);
  EXPECT_EQ(entered.WaitFor(kDeadlineMs), TWaitResult::wrSignaled);
  other.Join();
  // Fails if the refused Exit had raised the count instead: one Enter allows exactly one Exit.
  EXPECT_THROW(TMonitor::Exit(&object), ESyncLockException);
}

TEST(Monitor, LockExitsWhenTheGuardedCodeThrows) {
  int object = 0;
  EXPECT_THROW(
      {
        TMonitor::Lock lock(&object);
        throw std::runtime_error("guarded code failed");
      },
      std::runtime_error);
  TEvent entered(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"entered");
  // The check needs a second thread, because the owner may enter again and would get in even if
  // the monitor were still held.
  TestThread other([&] {
    TMonitor::Lock lock(&object);
    entered.SetEvent();
  });
  EXPECT_EQ(entered.WaitFor(kDeadlineMs), TWaitResult::wrSignaled);
}

TEST(Monitor, DistinctObjectsDoNotBlockEachOther) {
  int first = 0;
  int second = 0;
  // Held until the end of the test, so the other thread can signal only if its object has a
  // monitor of its own.
  TMonitor::Lock held(&first);
  TEvent entered(nullptr, TEventReset::Manual, TEventState::NonSignaled, u"entered");
  TestThread other([&] {
    TMonitor::Lock lock(&second);
    entered.SetEvent();
  });
  EXPECT_EQ(entered.WaitFor(kDeadlineMs), TWaitResult::wrSignaled);
}

}  // namespace

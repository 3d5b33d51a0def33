#pragma once

// Small helpers shared by the runtime suites: waiting with a deadline on something another thread
// records, threads joined with a deadline, a watchdog for hangs, and a thread object with a given
// body.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "TCallQueue.h"
#include "TThread.h"

namespace testsupport {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: a loaded two-core machine under a sanitizer must never reach it by accident.
inline constexpr auto kDeadline = 10s;

// A value that other threads update and the test waits on.
template <class T>
class Guarded {
 public:
  template <class F>
  void Update(F AChange) {
    {
      std::lock_guard guard(FLock);
      AChange(FValue);
    }
    FChanged.notify_all();
  }

  // True once APredicate(value) holds; false if it still does not hold at the deadline.
  template <class P>
  bool WaitUntil(P APredicate, Clock::duration ATimeout = kDeadline) {
    std::unique_lock guard(FLock);
    return FChanged.wait_for(guard, ATimeout, [&] { return APredicate(std::as_const(FValue)); });
  }

  T Get() const {
    std::lock_guard guard(FLock);
    return FValue;
  }

 private:
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  T FValue{};
};

// A std::thread joined with a deadline. A thread still running at the deadline is a hang: the run
// stops there with a message, rather than stalling until the test driver's timeout.
class TestThread {
 public:
  explicit TestThread(std::function<void()> ABody)
      : FThread([this, body = std::move(ABody)] {
          body();
          FDone.Update([](bool& ADone) { ADone = true; });
        }) {}

  ~TestThread() { Join(); }
  TestThread(const TestThread&) = delete;
  TestThread& operator=(const TestThread&) = delete;

  void Join(Clock::duration ATimeout = kDeadline) {
    if (!FThread.joinable()) return;
    if (!FDone.WaitUntil([](bool ADone) { return ADone; }, ATimeout)) {
      (void)std::fprintf(stderr, "a test thread did not end before its deadline\n");
      std::abort();
    }
    FThread.join();
  }

 private:
  Guarded<bool> FDone;  // declared before the thread, which uses it
  std::thread FThread;
};

// Ends the run with a message if it is still armed after ALimit: a hang in the code under test
// then fails fast, naming the test, instead of stalling until the test driver's timeout.
class Watchdog {
 public:
  Watchdog(Clock::duration ALimit, std::string AWhat)
      : FThread([this, ALimit, what = std::move(AWhat)] {
          if (!FDisarmed.WaitUntil([](bool ADisarmed) { return ADisarmed; }, ALimit)) {
            (void)std::fprintf(stderr, "%s: still running after its time limit\n", what.c_str());
            std::abort();
          }
        }) {}
  ~Watchdog() {
    FDisarmed.Update([](bool& ADisarmed) { ADisarmed = true; });
    FThread.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  Guarded<bool> FDisarmed;
  std::thread FThread;
};

// The call queue open, with the calling thread as its main thread, for one scope.
class CallQueueScope {
 public:
  CallQueueScope() { TCallQueue::Initialize(); }
  ~CallQueueScope() { TCallQueue::Shutdown(); }
  CallQueueScope(const CallQueueScope&) = delete;
  CallQueueScope& operator=(const CallQueueScope&) = delete;
};

// A thread object that runs a given body, made through Launch like every thread of the program.
class BodyThread final : public TThread {
 public:
  static std::unique_ptr<BodyThread> Create(std::function<void(BodyThread&)> ABody) {
    return Launch(std::unique_ptr<BodyThread>(new BodyThread(std::move(ABody))));
  }
  ~BodyThread() override { WaitFor(); }  // joins before FBody goes
  BodyThread(const BodyThread&) = delete;
  BodyThread& operator=(const BodyThread&) = delete;

 protected:
  void Execute() override { FBody(*this); }

 private:
  explicit BodyThread(std::function<void(BodyThread&)> ABody) : FBody(std::move(ABody)) {}
  std::function<void(BodyThread&)> FBody;
};

}  // namespace testsupport

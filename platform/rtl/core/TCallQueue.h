#pragma once

// The main-thread call queue: how any thread gets code run on the main (GUI) thread.
//
// Contract
//  1. One list. Posted calls (Post, "queue": do not wait) and synchronous calls (Send,
//     "synchronize": wait) enter one list, and the main thread runs them strictly in the order
//     they entered it. Calls from one thread run in that thread's order; calls from different
//     threads interleave in the order they were posted.
//  2. Serving. The main thread runs pending calls from its message loop: the UI backend installs
//     a waker (ICallQueueWaker), which the queue asks to deliver one wake-up to the loop; the
//     loop then calls ServePending, which runs every call pending when it starts. The queue keeps
//     at most one wake-up outstanding: a post asks the waker only when none is, and ServePending
//     clears it as it takes its snapshot, so a post that lands after the snapshot wakes again.
//     The main thread also serves while it is blocked in ServeUntil, which is what
//     TThread::WaitFor uses on the main thread: each post wakes it and runs; the wait returns as
//     soon as its condition holds, without first running what is still pending (that runs at the
//     next serving).
//  3. Send blocks its caller until the main thread has run the call; an exception thrown by the
//     call is rethrown to the caller.
//  4. A call made on the main thread itself runs at once, before Post or Send returns.
//  5. Shutdown. Calls still pending at Shutdown are discarded without running. A thread blocked
//     in Send on a discarded call is released with ECallDiscarded; after Shutdown, Post discards
//     its call and Send throws ECallDiscarded at once, on every thread.
//  Nesting: a call may serve the queue again (a WaitFor inside it, say). Entries are taken one
//  at a time from the oldest end, so no newer entry overtakes an older one still pending.
//
// Threads: the thread that calls Initialize is the main thread until Shutdown; ServePending,
// ServeUntil, InstallWaker and Shutdown belong to it. Post, Send, NotifyMain and RemoveWaker may
// be called from any thread. No call runs under a lock of the queue, so a call may post, send (it
// runs at once) or serve; nor does the waker's Wake.
// Exceptions: an exception thrown by a posted call leaves ServePending/ServeUntil to their caller
// (the message loop reports it); the queue stays consistent and the rest stays pending.
// Lock order: the queue's locks are taken last: callers may hold their own locks (the form's
// monitor) while they post or send; nothing in here takes a lock of theirs.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

using TThreadProcedure = std::function<void()>;

class ECallDiscarded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace callqueue_detail {

// One entry of the list. A posted call is one heap block holding the callable itself, owned by
// the queue from Post until it has run or been discarded; a synchronous call lives on the
// sender's stack.
struct Entry {
  // The entry behind this one, written by whoever entered the list next.
  std::atomic<Entry*> next{nullptr};
  // Main thread. A posted entry frees itself, also when the call throws.
  virtual void Run() = 0;
  // Main thread, at shutdown: frees a posted entry unrun, releases a synchronous sender.
  virtual void Discard() = 0;

 protected:
  ~Entry() = default;
};

template <class F>
struct PostedCall final : Entry {
  explicit PostedCall(F&& AProc) : proc(std::move(AProc)) {}
  void Run() override {
    const std::unique_ptr<PostedCall> self(this);
    proc();
  }
  void Discard() override { delete this; }
  F proc;
};

}  // namespace callqueue_detail

// What a UI backend gives the queue so that its message loop learns of pending calls.
class ICallQueueWaker {
 public:
  // Called on a posting thread (or on the main thread, from InstallWaker and after a posted call
  // threw), never under a lock of the queue, when calls are pending and no wake-up is
  // outstanding. Delivers one wake-up to the main thread's loop, which answers it with one
  // ServePending. Must not block for long, run calls, post, or install or remove a waker.
  // Returns false if the wake-up could not be delivered (a full message queue): the queue then
  // counts none as outstanding, so the next post asks again; the calls pending meanwhile wait
  // for that post or for the main thread's next serving.
  virtual bool Wake() noexcept = 0;

 protected:
  ~ICallQueueWaker() = default;
};

class TCallQueue {
 public:
  // Opens the queue and makes the calling thread the main thread. Throws std::logic_error if it
  // is already open.
  static void Initialize();
  // Closes the queue, discarding what is pending (see 5), and removes the waker as RemoveWaker
  // does. Main thread only. A post that entered just before has a few instructions left to link
  // its call into the list; Shutdown waits them out (yielding) to discard the call too.
  static void Shutdown();
  static bool IsOpen();
  static bool IsMainThread();

  // Main thread, queue open: makes AWaker the one waker (replacing any other, as RemoveWaker
  // would). If calls are pending already it is asked for a wake-up at once, before this returns:
  // a wake-up delivered to a waker since removed counts for nothing.
  static void InstallWaker(ICallQueueWaker& AWaker);
  // Any thread, also after Shutdown: removes AWaker if it is installed (else changes nothing) and
  // returns only once no Wake call on it is in flight, so AWaker may be destroyed afterwards.
  // Wakers are installed and removed while posts go on: a post sees one waker or none, whole.
  static void RemoveWaker(ICallQueueWaker& AWaker);

  template <class F>
  static void Post(F&& AProc) {
    if (IsMainThread()) {
      if (IsOpen()) AProc();
      return;
    }
    using Call = callqueue_detail::PostedCall<std::decay_t<F>>;
    auto call = std::make_unique<Call>(std::decay_t<F>(std::forward<F>(AProc)));
    if (Push(call.get())) (void)call.release();  // the queue owns it now; else it is discarded here
  }
  static void Send(TThreadProcedure AProc);

  // Main thread: runs the calls that are pending now, oldest first. True if any ran. This answers
  // the outstanding wake-up (see 2), whether or not a wake-up brought the loop here.
  static bool ServePending();
  // Main thread: serves calls as they arrive until ADone() holds (checked before each call) or
  // ATimeout has passed (nullopt: no limit), also while calls keep coming. True when ADone()
  // held. ADone runs on the main thread with no lock of the queue held, so it may take a lock
  // that a posting thread holds. Whoever makes ADone() true from another thread must call
  // NotifyMain afterwards.
  static bool ServeUntil(const std::function<bool()>& ADone,
                         std::optional<std::chrono::milliseconds> ATimeout = std::nullopt);
  // Wakes a main thread blocked in ServeUntil so it checks its condition again.
  static void NotifyMain();

  TCallQueue() = delete;

 private:
  // False when the queue is closed: the entry was not taken.
  static bool Push(callqueue_detail::Entry* AEntry);
};

#include "TCallQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using callqueue_detail::Entry;

// A synchronous call: the sender waits on it until the main thread has run or discarded it.
struct SyncCall final : Entry {
  enum class Outcome { Pending, Ran, Discarded };

  explicit SyncCall(TThreadProcedure AProc) : proc(std::move(AProc)) {}
  void Run() override;
  void Discard() override { Complete(Outcome::Discarded, nullptr); }
  void Complete(Outcome AOutcome, std::exception_ptr AError);

  TThreadProcedure proc;
  Outcome outcome = Outcome::Pending;  // guarded by State::syncLock
  std::exception_ptr error;            // guarded by State::syncLock
};

// The list's placeholder: never run; it stands for "nothing left" at the oldest end.
struct Stub final : Entry {
  void Run() override {}
  void Discard() override {}
};

struct State {
  // A list in the order of entry, linked by the posters: a poster swings `tail` to its entry with
  // one CAS (their order is the queue's order) and then links the previous tail to it; the main
  // thread walks from the oldest end and touches each entry once. (A stack taken whole and
  // reversed touched every entry twice, once to rewrite it, which on a flood was the main thread's
  // largest cost; see docs/benchmarks.md.) Between its CAS and its link a poster leaves a gap: the
  // main thread stops there, and the poster wakes it once it has linked. The stub keeps the list
  // from running empty, so that the newest entry can be taken and then freed while posters link
  // only to entries still in the list. The sentinel marks a closed queue (never opened, or shut
  // down): entries cannot enter.
  alignas(64) std::atomic<Entry*> tail{ClosedMark()};

  // Main thread only, on a cache line apart from `tail`: `oldest` changes at every take. It is the
  // next entry to take, or the stub ahead of it; `servingThrough` the newest entry of what the
  // current serving runs (null: none).
  alignas(64) Entry* oldest = &stub;
  Entry* servingThrough = nullptr;
  Stub stub;

  std::atomic<std::thread::id> mainThread{};

  // One wake-up outstanding at a time: the post that sets this asks the waker; ServePending
  // clears it before it takes its snapshot.
  std::atomic<bool> wakeOutstanding{false};
  std::mutex wakerLock;  // guards the three below; taken only by a post that asks for a wake-up
  ICallQueueWaker* waker = nullptr;
  std::uint64_t wakeClaims = 0;  // tells a failed wake-up from a newer one
  int wakerCalls = 0;            // Wake calls in flight
  std::condition_variable wakerIdle;

  // ServeUntil's sleep: the caller's condition is checked outside any lock of ours, and a change
  // to it is told by NotifyMain, which counts itself in `notifications`; the main thread sleeps
  // only while the count is the one it read before its check and nothing can be taken.
  std::mutex waitLock;  // pairs mainWake with the checks of the sleep's predicate
  std::condition_variable mainWake;
  std::atomic<std::uint64_t> notifications{0};
  std::atomic<bool> mainWaiting{false};

  std::mutex syncLock;  // guards SyncCall::outcome and SyncCall::error
  std::condition_variable syncDone;

  static Entry* ClosedMark() {
    static SyncCall mark{nullptr};  // never run: only its address is used
    return &mark;
  }
};

// The one call queue of the process: its list, its waker and its main thread.
State& TheQueue() {
  static State state;
  return state;
}

void RequireMainThread(const char* AWhat) {
  if (!TCallQueue::IsMainThread())
    throw std::logic_error(std::string(AWhat) + ": not the main thread");
}

// Called by whoever set wakeOutstanding: asks the installed waker, if any, for the wake-up. The
// waker is read and its call counted under wakerLock, so RemoveWaker can wait the call out.
void AskWaker() {
  State& q = TheQueue();
  ICallQueueWaker* waker = nullptr;
  std::uint64_t claim = 0;
  {
    std::lock_guard guard(q.wakerLock);
    // Nobody to wake: the flag stays set, so that posts without a waker (a main thread that only
    // serves in ServeUntil) do not each come here; InstallWaker clears it.
    if (q.waker == nullptr) return;
    waker = q.waker;
    claim = ++q.wakeClaims;
    ++q.wakerCalls;
  }
  const bool delivered = waker->Wake();
  std::lock_guard guard(q.wakerLock);
  // An undelivered wake-up is none, unless a newer one has been asked for since.
  if (!delivered && q.wakeClaims == claim) q.wakeOutstanding.store(false);
  if (--q.wakerCalls == 0) q.wakerIdle.notify_all();
}

// Asks for a wake-up unless one is outstanding. The load keeps a flood of posts from writing the
// flag's cache line while a wake-up is on its way.
void WakeIfNoneOutstanding() {
  State& q = TheQueue();
  if (!q.wakeOutstanding.load() && !q.wakeOutstanding.exchange(true)) AskWaker();
}

// Under wakerLock: the waker goes, and with it any wake-up it was asked for.
void DetachWaker(State& q, std::unique_lock<std::mutex>& AGuard) {
  q.waker = nullptr;
  q.wakeOutstanding.store(false);
  q.wakerIdle.wait(AGuard, [&q] { return q.wakerCalls == 0; });
}

// Appends AEntry at the newest end. False when the queue is closed: the entry was not taken.
bool Link(Entry* AEntry) {
  State& q = TheQueue();
  AEntry->next.store(nullptr, std::memory_order_relaxed);  // published by the CAS
  Entry* previous = q.tail.load();
  do {
    if (previous == State::ClosedMark()) return false;
  } while (!q.tail.compare_exchange_weak(previous, AEntry));
  previous->next.store(AEntry);  // closes the gap; the main thread may take AEntry from here on
  return true;
}

// Main thread, the oldest entry not the stub: takes it out of the list (no poster links to it any
// more), or returns null when it is behind a poster's gap.
Entry* TakeOldest() {
  State& q = TheQueue();
  Entry* e = q.oldest;
  Entry* next = e->next.load();
  if (next == nullptr) {
    // The newest entry, or a poster is about to link behind it (it wakes us when it has).
    if (q.tail.load() != e) return nullptr;
    (void)Link(&q.stub);  // open: only the main thread closes the queue
    next = e->next.load();
    if (next == nullptr) return nullptr;  // a poster came in between
  }
  q.oldest = next;
  return e;
}

// Main thread: lets the current serving run everything entered so far. The newest may be the
// stub with entries still before it (a poster came in between as it was linked).
void ServeThroughNewest() {
  TheQueue().servingThrough = TheQueue().tail.load();
}

// Main thread: the next entry of the current serving, or null when it has run all of it (or the
// rest is behind a gap, and its poster wakes the loop for it).
Entry* TakeServing() {
  State& q = TheQueue();
  if (q.servingThrough == nullptr) return nullptr;
  if (q.oldest == &q.stub) {
    // Only a serving passes the stub, so this is the one it was told to end at, if it was.
    if (q.servingThrough == &q.stub) {
      q.servingThrough = nullptr;
      return nullptr;
    }
    Entry* next = q.stub.next.load();
    if (next == nullptr) return nullptr;
    q.oldest = next;
  }
  Entry* e = TakeOldest();
  if (e == q.servingThrough) q.servingThrough = nullptr;
  return e;
}

// Main thread: an entry can be taken now.
bool CanTake() {
  const State& q = TheQueue();
  const Entry* e = q.oldest;
  const Entry* next = e->next.load();
  if (e == &q.stub) return next != nullptr;
  return next != nullptr || q.tail.load() == e;
}

// Main thread: calls are pending, gaps included.
bool AnyPending() {
  const State& q = TheQueue();
  return q.oldest != &q.stub || q.tail.load() != &q.stub;
}

// Runs one entry. A posted call's exception leaves to the caller, after the entry has freed
// itself and a wake-up is requested for whatever is still waiting behind it.
void Run(Entry* AEntry) {
  try {
    AEntry->Run();
  } catch (...) {
    if (AnyPending()) WakeIfNoneOutstanding();
    throw;
  }
}

// Main thread, queue closed: discards everything still in the list, oldest first, through
// ANewest (the tail the closing exchanged out). A poster that entered before the close may not
// have linked yet: that is a few instructions on its side, waited out here.
void DiscardThrough(Entry* ANewest) {
  State& q = TheQueue();
  for (Entry* e = q.oldest;;) {
    const bool last = e == ANewest;
    Entry* next = nullptr;
    while (!last && (next = e->next.load()) == nullptr) std::this_thread::yield();
    if (e != &q.stub) e->Discard();
    if (last) break;
    e = next;
  }
  q.stub.next.store(nullptr);  // no poster links to it any more: the queue is closed
  q.oldest = &q.stub;
  q.servingThrough = nullptr;
}

}  // namespace

void SyncCall::Run() {
  std::exception_ptr caught;
  try {
    proc();
  } catch (...) {
    caught = std::current_exception();  // carried back to the sender
  }
  Complete(Outcome::Ran, std::move(caught));
}

void SyncCall::Complete(Outcome AOutcome, std::exception_ptr AError) {
  State& q = TheQueue();
  {
    std::lock_guard guard(q.syncLock);
    error = std::move(AError);
    outcome = AOutcome;
  }
  // The sender may free this entry from here on; only the queue's own objects are touched.
  q.syncDone.notify_all();
}

bool TCallQueue::Push(Entry* AEntry) {
  if (!Link(AEntry)) return false;
  // The entry may have run and gone by now: only the queue's own objects are touched.
  WakeIfNoneOutstanding();
  // Whether the main thread's wait could take anything before this link is not known here: every
  // post made while it waits notifies it (only until it wakes: a flood finds it busy).
  if (TheQueue().mainWaiting.load()) NotifyMain();
  return true;
}

void TCallQueue::Initialize() {
  State& q = TheQueue();
  Entry* expected = State::ClosedMark();
  // Shutdown left the list holding only the stub.
  if (!q.tail.compare_exchange_strong(expected, &q.stub)) {
    throw std::logic_error("TCallQueue::Initialize: the queue is already open");
  }
  q.mainThread.store(std::this_thread::get_id());
}

void TCallQueue::Shutdown() {
  RequireMainThread("TCallQueue::Shutdown");
  State& q = TheQueue();
  Entry* newest = q.tail.exchange(State::ClosedMark());
  {
    std::unique_lock guard(q.wakerLock);
    DetachWaker(q, guard);
  }
  q.mainThread.store(std::thread::id{});
  DiscardThrough(newest);
}

bool TCallQueue::IsOpen() {
  return TheQueue().tail.load() != State::ClosedMark();
}

bool TCallQueue::IsMainThread() {
  return TheQueue().mainThread.load() == std::this_thread::get_id();
}

void TCallQueue::InstallWaker(ICallQueueWaker& AWaker) {
  RequireMainThread("TCallQueue::InstallWaker");
  State& q = TheQueue();
  {
    std::unique_lock guard(q.wakerLock);
    DetachWaker(q, guard);
    q.waker = &AWaker;
    q.wakeOutstanding.store(false);  // set meanwhile by a post that found no waker
  }
  // Pending calls woke nobody, or a waker now gone.
  if (AnyPending()) WakeIfNoneOutstanding();
}

void TCallQueue::RemoveWaker(ICallQueueWaker& AWaker) {
  State& q = TheQueue();
  std::unique_lock guard(q.wakerLock);
  if (q.waker == &AWaker) {
    DetachWaker(q, guard);
  } else {
    q.wakerIdle.wait(guard, [&q] { return q.wakerCalls == 0; });  // a call on it may be ending
  }
}

void TCallQueue::Send(TThreadProcedure AProc) {
  if (IsMainThread()) {
    if (!IsOpen()) throw ECallDiscarded("synchronous call after the call queue was shut down");
    AProc();
    return;
  }
  SyncCall entry(std::move(AProc));
  if (!Push(&entry)) throw ECallDiscarded("synchronous call while the call queue is closed");
  State& q = TheQueue();
  std::unique_lock guard(q.syncLock);
  q.syncDone.wait(guard, [&entry] { return entry.outcome != SyncCall::Outcome::Pending; });
  if (entry.outcome == SyncCall::Outcome::Discarded) {
    throw ECallDiscarded("synchronous call discarded at shutdown");
  }
  if (entry.error) std::rethrow_exception(entry.error);
}

bool TCallQueue::ServePending() {
  RequireMainThread("TCallQueue::ServePending");
  // Cleared before the snapshot: a post that lands after it asks for a wake-up of its own.
  TheQueue().wakeOutstanding.store(false);
  ServeThroughNewest();  // what is posted while these run waits for its own wake-up
  bool ran = false;
  while (Entry* e = TakeServing()) {
    ran = true;
    Run(e);
  }
  return ran;
}

bool TCallQueue::ServeUntil(const std::function<bool()>& ADone,
                            std::optional<std::chrono::milliseconds> ATimeout) {
  RequireMainThread("TCallQueue::ServeUntil");
  State& q = TheQueue();
  using Clock = std::chrono::steady_clock;
  const bool limited = ATimeout.has_value();
  const Clock::time_point deadline = limited ? Clock::now() + *ATimeout : Clock::time_point::max();
  for (;;) {
    // Read before the check: a NotifyMain after it, for a change the check missed, counts.
    const std::uint64_t notified = q.notifications.load();
    if (ADone()) return true;
    // Also while calls keep coming: a flood must not hold the caller past its time.
    if (limited && Clock::now() >= deadline) return false;
    Entry* e = TakeServing();
    if (e == nullptr) {
      ServeThroughNewest();
      e = TakeServing();
    }
    if (e != nullptr) {
      Run(e);
      continue;
    }
    std::unique_lock guard(q.waitLock);
    q.mainWaiting.store(true);  // before the predicate reads the list: a poster then notifies
    const auto ready = [&q, notified] { return q.notifications.load() != notified || CanTake(); };
    bool woke = true;
    if (limited) {
      woke = q.mainWake.wait_until(guard, deadline, ready);
    } else {
      q.mainWake.wait(guard, ready);
    }
    q.mainWaiting.store(false);
    if (!woke) return ADone();
  }
}

void TCallQueue::NotifyMain() {
  State& q = TheQueue();
  {
    std::lock_guard guard(q.waitLock);  // a sleeper is either before its predicate or asleep
    q.notifications.fetch_add(1);
  }
  q.mainWake.notify_all();
}

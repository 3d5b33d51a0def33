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

struct State {
  // One lock guards the list and the waker. A poster holds it for a few pointer writes; the main
  // thread holds it only to move everything posted so far onto its serving list, which it then
  // serves without the lock, one entry at a time from the oldest end.
  std::mutex lock;
  bool open = false;          // guarded by lock
  Entry* incoming = nullptr;  // guarded by lock; oldest first
  Entry* incomingTail = nullptr;
  std::uint64_t posted = 0;  // guarded by lock: entries ever pushed

  ICallQueueWaker* waker = nullptr;  // guarded by lock
  bool wakeOutstanding = false;      // guarded by lock
  std::uint64_t wakeClaims = 0;      // guarded by lock: tells a failed wake-up from a newer one
  int wakerCalls = 0;                // guarded by lock: Wake calls in flight
  std::condition_variable wakerIdle;

  // Main thread only. `taken` counts the entries taken off the serving list (or discarded), so
  // `posted - taken` is what is pending and a serving's snapshot is a value of `posted`.
  Entry* serving = nullptr;  // oldest first
  Entry* servingTail = nullptr;
  std::uint64_t taken = 0;

  std::atomic<std::thread::id> mainThread{};

  std::mutex waitLock;  // pairs mainWake with the checks of ServeUntil's wait predicate
  std::condition_variable mainWake;
  std::atomic<bool> mainWaiting{false};

  std::mutex syncLock;  // guards SyncCall::outcome and SyncCall::error
  std::condition_variable syncDone;
};

State& Q() {
  static State state;
  return state;
}

void RequireMainThread(const char* AWhat) {
  if (!TCallQueue::IsMainThread())
    throw std::logic_error(std::string(AWhat) + ": not the main thread");
}

// A wake-up the queue has decided to ask for, delivered once the lock is released.
struct WakeClaim {
  ICallQueueWaker* waker = nullptr;
  std::uint64_t claim = 0;
};

// Under the lock: claims the one outstanding wake-up, if there is a waker and none is outstanding.
WakeClaim ClaimWake(State& q) {
  if (q.waker == nullptr || q.wakeOutstanding) return {};
  q.wakeOutstanding = true;
  ++q.wakerCalls;
  return {q.waker, ++q.wakeClaims};
}

// Without the lock. An undelivered wake-up is no longer outstanding, unless a newer one is.
void Deliver(State& q, WakeClaim AClaim) {
  if (AClaim.waker == nullptr) return;
  const bool delivered = AClaim.waker->Wake();
  std::lock_guard guard(q.lock);
  if (!delivered && q.wakeClaims == AClaim.claim) q.wakeOutstanding = false;
  if (--q.wakerCalls == 0) q.wakerIdle.notify_all();
}

// Under the lock: the waker goes, and with it any wake-up it was asked for.
void DetachWaker(State& q, std::unique_lock<std::mutex>& AGuard) {
  q.waker = nullptr;
  q.wakeOutstanding = false;
  q.wakerIdle.wait(AGuard, [&q] { return q.wakerCalls == 0; });
}

bool HasIncoming(State& q) {
  std::lock_guard guard(q.lock);
  return q.incoming != nullptr;
}

// Under the lock, main thread: moves everything posted so far behind the entries being served.
void TakeIncoming(State& q) {
  if (q.incoming == nullptr) return;
  if (q.servingTail != nullptr) {
    q.servingTail->next = q.incoming;
  } else {
    q.serving = q.incoming;
  }
  q.servingTail = q.incomingTail;
  q.incoming = q.incomingTail = nullptr;
}

Entry* PopServing(State& q) {
  Entry* e = q.serving;
  if (e != nullptr) {
    q.serving = e->next;
    if (q.serving == nullptr) q.servingTail = nullptr;
    e->next = nullptr;
    ++q.taken;
  }
  return e;
}

// Runs one entry. A posted call's exception leaves to the caller, after the entry has freed
// itself and a wake-up is requested for whatever is still waiting behind it.
void Run(Entry* AEntry) {
  try {
    AEntry->Run();
  } catch (...) {
    State& q = Q();
    WakeClaim claim;
    {
      std::lock_guard guard(q.lock);
      if (q.posted != q.taken) claim = ClaimWake(q);
    }
    Deliver(q, claim);
    throw;
  }
}

void Discard(Entry* AList) {
  while (AList != nullptr) {
    Entry* next = AList->next;
    AList->Discard();
    AList = next;
  }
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
  State& q = Q();
  {
    std::lock_guard guard(q.syncLock);
    error = std::move(AError);
    outcome = AOutcome;
  }
  // The sender may free this entry from here on; only the queue's own objects are touched.
  q.syncDone.notify_all();
}

bool TCallQueue::Push(Entry* AEntry) {
  State& q = Q();
  AEntry->next = nullptr;
  bool wasEmpty = false;
  WakeClaim claim;
  {
    std::lock_guard guard(q.lock);
    if (!q.open) return false;
    wasEmpty = q.incoming == nullptr;
    if (wasEmpty) {
      q.incoming = AEntry;
    } else {
      q.incomingTail->next = AEntry;
    }
    q.incomingTail = AEntry;
    ++q.posted;
    claim = ClaimWake(q);
  }
  // The entry may have run and gone by now: only the queue's own objects are touched.
  Deliver(q, claim);
  if (wasEmpty && q.mainWaiting.load()) NotifyMain();
  return true;
}

void TCallQueue::Initialize() {
  State& q = Q();
  std::lock_guard guard(q.lock);
  if (q.open) throw std::logic_error("TCallQueue::Initialize: the queue is already open");
  q.open = true;
  q.mainThread.store(std::this_thread::get_id());
}

void TCallQueue::Shutdown() {
  RequireMainThread("TCallQueue::Shutdown");
  State& q = Q();
  Entry* pending = nullptr;
  {
    std::unique_lock guard(q.lock);
    q.open = false;
    pending = q.incoming;
    q.incoming = q.incomingTail = nullptr;
    DetachWaker(q, guard);
    q.taken = q.posted;  // what is discarded below counts as taken
  }
  Entry* serving = q.serving;
  q.serving = q.servingTail = nullptr;
  q.mainThread.store(std::thread::id{});
  Discard(serving);  // older entries first, then what was still incoming
  Discard(pending);
}

bool TCallQueue::IsOpen() {
  State& q = Q();
  std::lock_guard guard(q.lock);
  return q.open;
}

bool TCallQueue::IsMainThread() {
  return Q().mainThread.load() == std::this_thread::get_id();
}

void TCallQueue::InstallWaker(ICallQueueWaker& AWaker) {
  RequireMainThread("TCallQueue::InstallWaker");
  State& q = Q();
  WakeClaim claim;
  {
    std::unique_lock guard(q.lock);
    DetachWaker(q, guard);
    q.waker = &AWaker;
    if (q.posted != q.taken) claim = ClaimWake(q);  // pending calls woke nobody, or a waker gone
  }
  Deliver(q, claim);
}

void TCallQueue::RemoveWaker(ICallQueueWaker& AWaker) {
  State& q = Q();
  std::unique_lock guard(q.lock);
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
  State& q = Q();
  std::unique_lock guard(q.syncLock);
  q.syncDone.wait(guard, [&entry] { return entry.outcome != SyncCall::Outcome::Pending; });
  if (entry.outcome == SyncCall::Outcome::Discarded) {
    throw ECallDiscarded("synchronous call discarded at shutdown");
  }
  if (entry.error) std::rethrow_exception(entry.error);
}

bool TCallQueue::ServePending() {
  RequireMainThread("TCallQueue::ServePending");
  State& q = Q();
  std::uint64_t snapshot = 0;
  {
    std::lock_guard guard(q.lock);
    TakeIncoming(q);
    // From here on a post needs a wake-up of its own: this serving will not run it.
    q.wakeOutstanding = false;
    snapshot = q.posted;
  }
  bool ran = false;
  // Nested serving takes entries off the same list, so this stops at the snapshot whoever ran
  // the entries before it.
  while (q.taken < snapshot) {
    Entry* e = PopServing(q);
    if (e == nullptr) break;  // shut down from inside a call
    ran = true;
    Run(e);
  }
  return ran;
}

bool TCallQueue::ServeUntil(const std::function<bool()>& ADone,
                            std::optional<std::chrono::milliseconds> ATimeout) {
  RequireMainThread("TCallQueue::ServeUntil");
  State& q = Q();
  using Clock = std::chrono::steady_clock;
  const bool limited = ATimeout.has_value();
  const Clock::time_point deadline = limited ? Clock::now() + *ATimeout : Clock::time_point::max();
  for (;;) {
    if (ADone()) return true;
    if (q.serving == nullptr) {
      std::lock_guard guard(q.lock);
      TakeIncoming(q);
    }
    if (Entry* e = PopServing(q)) {
      Run(e);
      continue;
    }
    // ADone is the caller's and may take the caller's locks: it is checked under waitLock only.
    std::unique_lock guard(q.waitLock);
    q.mainWaiting.store(true);  // before the predicate reads `incoming`: a poster then notifies
    const auto ready = [&ADone, &q] { return ADone() || HasIncoming(q); };
    bool woke = true;
    if (limited) {
      woke = q.mainWake.wait_until(guard, deadline, ready);
    } else {
      q.mainWake.wait(guard, ready);
    }
    q.mainWaiting.store(false);
    if (!woke) return false;
  }
}

void TCallQueue::NotifyMain() {
  State& q = Q();
  { std::lock_guard guard(q.waitLock); }  // a waiter is either before its check or asleep
  q.mainWake.notify_all();
}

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
  // Posters push onto a lock-free stack, newest first; its CAS order is the queue's order. The
  // main thread takes the whole stack with one exchange and reverses it onto the serving list, so
  // posters never wait for each other or for a running call. (A list under one mutex was measured
  // too: slower at 8 producers, short of the throughput target; see docs/benchmarks.md.) The
  // sentinel marks a closed queue (never opened, or shut down): pushes fail.
  std::atomic<Entry*> incoming{ClosedMark()};
  Entry* serving = nullptr;  // main thread only; oldest first
  Entry* servingTail = nullptr;

  std::atomic<std::thread::id> mainThread{};

  // One wake-up outstanding at a time: the post that sets this asks the waker; ServePending
  // clears it before it takes its snapshot.
  std::atomic<bool> wakeOutstanding{false};
  std::mutex wakerLock;  // guards the three below; taken only by a post that asks for a wake-up
  ICallQueueWaker* waker = nullptr;
  std::uint64_t wakeClaims = 0;  // tells a failed wake-up from a newer one
  int wakerCalls = 0;            // Wake calls in flight
  std::condition_variable wakerIdle;

  std::mutex waitLock;  // pairs mainWake with the checks of ServeUntil's wait predicate
  std::condition_variable mainWake;
  std::atomic<bool> mainWaiting{false};

  std::mutex syncLock;  // guards SyncCall::outcome and SyncCall::error
  std::condition_variable syncDone;

  static Entry* ClosedMark() {
    static SyncCall mark{nullptr};  // never run: only its address is used
    return &mark;
  }
};

State& Q() {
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
  State& q = Q();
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
  State& q = Q();
  if (!q.wakeOutstanding.load() && !q.wakeOutstanding.exchange(true)) AskWaker();
}

// Under wakerLock: the waker goes, and with it any wake-up it was asked for.
void DetachWaker(State& q, std::unique_lock<std::mutex>& AGuard) {
  q.waker = nullptr;
  q.wakeOutstanding.store(false);
  q.wakerIdle.wait(AGuard, [&q] { return q.wakerCalls == 0; });
}

bool HasIncoming() {
  Entry* head = Q().incoming.load();
  return head != nullptr && head != State::ClosedMark();
}

// Main thread: moves everything posted so far behind the entries already being served.
bool TakeIncoming() {
  State& q = Q();
  if (!HasIncoming()) return false;
  Entry* newest = q.incoming.exchange(nullptr);  // only the main thread closes, so still open
  Entry* oldest = nullptr;
  for (Entry* e = newest; e != nullptr;) {
    Entry* next = e->next;
    e->next = oldest;
    oldest = e;
    e = next;
  }
  if (q.servingTail != nullptr) {
    q.servingTail->next = oldest;
  } else {
    q.serving = oldest;
  }
  q.servingTail = newest;
  return true;
}

Entry* PopServing() {
  State& q = Q();
  Entry* e = q.serving;
  if (e != nullptr) {
    q.serving = e->next;
    if (q.serving == nullptr) q.servingTail = nullptr;
    e->next = nullptr;
  }
  return e;
}

// Main thread: calls are pending, served or not.
bool AnyPending() {
  return Q().serving != nullptr || HasIncoming();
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
  Entry* head = q.incoming.load();
  do {
    if (head == State::ClosedMark()) return false;
    AEntry->next = head;
  } while (!q.incoming.compare_exchange_weak(head, AEntry));
  // The entry may have run and gone by now: only the queue's own objects are touched.
  WakeIfNoneOutstanding();
  if (head == nullptr && q.mainWaiting.load()) NotifyMain();
  return true;
}

void TCallQueue::Initialize() {
  State& q = Q();
  Entry* expected = State::ClosedMark();
  if (!q.incoming.compare_exchange_strong(expected, nullptr)) {
    throw std::logic_error("TCallQueue::Initialize: the queue is already open");
  }
  q.mainThread.store(std::this_thread::get_id());
}

void TCallQueue::Shutdown() {
  RequireMainThread("TCallQueue::Shutdown");
  State& q = Q();
  Entry* pending = q.incoming.exchange(State::ClosedMark());
  {
    std::unique_lock guard(q.wakerLock);
    DetachWaker(q, guard);
  }
  Entry* serving = q.serving;
  q.serving = q.servingTail = nullptr;
  q.mainThread.store(std::thread::id{});
  Discard(serving);  // older entries first, then what was still incoming
  if (pending != State::ClosedMark()) Discard(pending);
}

bool TCallQueue::IsOpen() {
  return Q().incoming.load() != State::ClosedMark();
}

bool TCallQueue::IsMainThread() {
  return Q().mainThread.load() == std::this_thread::get_id();
}

void TCallQueue::InstallWaker(ICallQueueWaker& AWaker) {
  RequireMainThread("TCallQueue::InstallWaker");
  State& q = Q();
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
  State& q = Q();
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
  // Cleared before the snapshot: a post that lands after it asks for a wake-up of its own.
  Q().wakeOutstanding.store(false);
  TakeIncoming();  // what is posted while these run waits for its own wake-up
  bool ran = false;
  while (Entry* e = PopServing()) {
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
    if (q.serving != nullptr || TakeIncoming()) {
      Run(PopServing());
      continue;
    }
    std::unique_lock guard(q.waitLock);
    q.mainWaiting.store(true);  // before the predicate reads `incoming`: a poster then notifies
    const auto ready = [&ADone] { return ADone() || HasIncoming(); };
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

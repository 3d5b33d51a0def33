#include "TThread.h"

#include <chrono>
#include <optional>
#include <system_error>

#include "OsServices.h"

TThread::~TThread() {
  // Last resort for a derived class that did not join: its part is gone, so only join.
  if (FStarted.load() && !FFreeOnTerminate) {
    Terminate();
    WaitFor();
  }
}

void TThread::SetFreeOnTerminate(bool AValue) {
  if (FStarted.load())
    throw std::logic_error("FreeOnTerminate must be set before the thread starts");
  FFreeOnTerminate = AValue;
}

void TThread::Start() {
  FStarted.store(true);
  try {
    std::lock_guard guard(FLock);  // the body's own first use of FLock waits for FHandle
    FHandle = std::thread(&TThread::Run, this);
    if (FFreeOnTerminate) FHandle.detach();  // nobody joins a self-freeing thread
  } catch (const std::system_error& e) {
    FStarted.store(false);
    throw EThread(std::string("cannot create thread: ") + e.what());
  }
}

void TThread::Run() {
  { std::lock_guard guard(FLock); }  // Start has stored FHandle
  std::exception_ptr error;
  try {
    Execute();
  } catch (...) {
    error = std::current_exception();  // kept for the owner; never ends the process
  }
  if (FFreeOnTerminate) {
    delete this;
    return;
  }
  {
    std::lock_guard guard(FLock);
    FFatalException = std::move(error);
    FFinished.store(true);
  }
  FFinishedCv.notify_all();
  TCallQueue::NotifyMain();  // a main thread in WaitFor is serving the queue, not on FFinishedCv
}

void TThread::WaitFor() {
  if (FFreeOnTerminate) throw std::logic_error("WaitFor on a self-freeing thread");
  if (!FStarted.load()) return;
  {
    std::lock_guard guard(FLock);
    if (FHandle.get_id() == std::this_thread::get_id()) {
      throw std::logic_error("a thread cannot wait for itself");
    }
  }
  if (TCallQueue::IsMainThread()) {
    TCallQueue::ServeUntil([this] { return FFinished.load(); });
  }
  std::unique_lock guard(FLock);
  FFinishedCv.wait(guard, [this] { return FFinished.load(); });
  if (FHandle.joinable()) FHandle.join();
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard guard(FLock);
  return FFatalException;
}

void TThread::Sleep(std::uint32_t AMilliseconds) {
  using Clock = std::chrono::steady_clock;
  // The end of this thread's previous pause: the cadence continues from it while it is ahead.
  thread_local std::optional<Clock::time_point> previousEnd;
  if (AMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  const auto period = std::chrono::milliseconds(AMilliseconds);
  const Clock::time_point now = Clock::now();
  Clock::time_point deadline = now + period;
  if (previousEnd && *previousEnd + period > now) deadline = *previousEnd + period;
  os::SleepUntil(deadline);
  previousEnd = deadline;
}

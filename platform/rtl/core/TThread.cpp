#include "TThread.h"

// The Itanium C++ ABI's demangler: GCC, mingw-w64 and clang, the compilers this builds with.
#include <cxxabi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "ExceptionReport.h"
#include "OsServices.h"

TThread::~TThread() {
  if (!FStarted.load() || FFreeOnTerminate) return;
  // The derived part is gone: a body still running would use it.
  if (!FFinished.load()) AbortDestroyedWhileRunning();
  std::lock_guard guard(FLock);
  if (FHandle.joinable()) FHandle.join();  // the body has ended; its system thread is ending
}

void TThread::AbortDestroyedWhileRunning() const {
  const char* name = FClassName;
  int status = 0;
  char* demangled = abi::__cxa_demangle(FClassName, nullptr, nullptr, &status);
  if (status == 0 && demangled != nullptr) name = demangled;  // never freed: the process ends
  // Whether the message got out changes nothing: the process ends either way.
  (void)std::fprintf(stderr,
                     "TThread: a %s was destroyed while its body was still running; its class must "
                     "stop and join the thread in its own destructor\n",
                     name);
  (void)std::fflush(stderr);
  std::abort();
}

void TThread::SetFreeOnTerminate(bool AValue) {
  if (FStarted.load())
    throw std::logic_error("FreeOnTerminate must be set before the thread starts");
  FFreeOnTerminate = AValue;
}

TNotifyThreadEvent TThread::OnTerminate() const {
  std::lock_guard guard(FLock);
  return FOnTerminate;
}

void TThread::SetOnTerminate(TNotifyThreadEvent AValue) {
  std::lock_guard guard(FLock);
  FOnTerminate = AValue;
}

void TThread::Start() {
  FStarted.store(true);
  try {
    std::lock_guard guard(FLock);  // the body's own first use of FLock waits for FHandle
    FHandle = std::thread(&TThread::Run, this);
    if (FFreeOnTerminate) FHandle.detach();  // nobody joins a self-freeing thread
  } catch (...) {
    // No thread exists (std::thread throws before it starts one, std::bad_alloc included): the
    // object must be destroyable with nothing to wait for.
    FStarted.store(false);
    try {
      throw;
    } catch (const std::system_error& e) {
      throw EThread(std::string("cannot create thread: ") + e.what());
    }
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
  TNotifyThreadEvent onTerminate;
  {
    std::lock_guard guard(FLock);
    FFatalException = std::move(error);
    onTerminate = FOnTerminate;
  }
  if (onTerminate) {
    try {
      onTerminate(this);
    } catch (...) {
      rtl::ReportException("OnTerminate");
    }
  }
  if (FFreeOnTerminate) {
    delete this;
    return;
  }
  {
    std::lock_guard guard(FLock);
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
    for (;;) {
      try {
        TCallQueue::ServeUntil([this] { return FFinished.load(); });
        break;
      } catch (...) {
        rtl::ReportException("main-thread call");
      }
    }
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
  if (AMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  SleepUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(AMilliseconds));
}

void TThread::SleepUntil(std::chrono::steady_clock::time_point ADeadline) {
  os::SleepUntil(ADeadline);
}

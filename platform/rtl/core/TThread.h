#pragma once

// A thread object whose body is Execute.
//
// Life: Created -> Running -> Finished. A thread is made only through Launch (from the derived
// class's factory), which starts the body once the whole object, derived part included, exists,
// so the body never meets a half-built object or an unfinished vtable.
//  - Terminate sets a stop request that the body reads through Terminated; nothing else stops it.
//  - An exception escaping Execute ends the thread, never the process: it is kept and
//    FatalException returns it to the owner.
//  - OnTerminate, when assigned, is called on the ending thread itself once Execute has returned
//    or thrown (FatalException already tells which), before the thread counts as Finished: WaitFor
//    returns only after it. It may post or synchronize: an owner joining on the main thread serves
//    the queue. What it throws is reported (rtl::ReportException) and dropped.
//  - WaitFor blocks until the body has returned and the system thread has been joined. On the main
//    thread of the call queue it serves the queue while it waits (see TCallQueue): a finishing body
//    may be blocked in a synchronous call, which would otherwise deadlock. It returns as soon as
//    the body has ended, without running what is still pending. A served call that throws is
//    reported the way the message loop reports it (rtl::ReportException) and the wait goes on: a
//    join, often in a destructor, never passes a stranger's exception on.
//  - FreeOnTerminate (read when the thread starts; set it in the constructor): the thread deletes
//    itself when its body ends. Launch then hands out no owner and WaitFor is not allowed.
//  - Destruction: a derived class must stop, wake and join its body in its own destructor, before
//    its members go. By the base destructor the derived part is gone, so a body still running
//    there is a programming error: the process reports the thread's class and aborts, in every
//    build. A body that has ended is only joined.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "TCallQueue.h"
#include "TMethod.h"

class EThread : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TThread;
using TNotifyThreadEvent = TMethod<void(TThread* Sender)>;

class TThread {
 public:
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  void Terminate() { FTerminated.store(true); }
  bool Terminated() const { return FTerminated.load(); }

  bool FreeOnTerminate() const { return FFreeOnTerminate; }
  // Throws std::logic_error once the thread has started.
  void SetFreeOnTerminate(bool AValue);

  // Throws std::logic_error when called by the thread itself or on a self-freeing thread.
  void WaitFor();
  bool Finished() const { return FFinished.load(); }
  std::exception_ptr FatalException() const;

  // Any thread; read by the thread when its body ends (see OnTerminate above).
  TNotifyThreadEvent OnTerminate() const;
  void SetOnTerminate(TNotifyThreadEvent AValue);

  // Pauses the calling thread for at least AMilliseconds from the call (as close to it as the
  // system's timers allow). 0 only yields.
  static void Sleep(std::uint32_t AMilliseconds);
  // Pauses the calling thread until ADeadline has passed, as close to it as the system's timers
  // allow; returns at once when it has. An absolute deadline lets a caller keep its own cadence.
  static void SleepUntil(std::chrono::steady_clock::time_point ADeadline);

  // Run AProc on the main thread, with no owning thread (see TCallQueue for the contract).
  template <class F>
  static void Queue(F&& AProc) {
    TCallQueue::Post(std::forward<F>(AProc));
  }
  static void Synchronize(TThreadProcedure AProc) { TCallQueue::Send(std::move(AProc)); }

 protected:
  TThread() = default;  // not suspended: the body starts when Launch hands the object out
  virtual void Execute() = 0;

  // Starts AThread's body. Returns the owner's handle, or an empty one for a self-freeing thread.
  // Throws EThread if the system cannot create the thread, and passes on std::bad_alloc if the
  // memory for it cannot be had; either way AThread, never started, is destroyed.
  template <class T>
  static std::unique_ptr<T> Launch(std::unique_ptr<T> AThread) {
    // Read before the start: a self-freeing thread may be gone by the time Start returns.
    const bool selfFreeing = AThread->FreeOnTerminate();
    static_cast<TThread*>(AThread.get())->FClassName = typeid(*AThread).name();
    static_cast<TThread*>(AThread.get())->Start();
    if (selfFreeing) (void)AThread.release();  // the thread owns itself now
    return AThread;
  }

 private:
  void Start();
  void Run();
  [[noreturn]] void AbortDestroyedWhileRunning() const;

  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FStarted{false};
  bool FFreeOnTerminate = false;
  const char* FClassName = "TThread";  // the dynamic class, as the compiler names it

  mutable std::mutex FLock;  // guards FHandle, FFatalException, FOnTerminate and the finish signal
  std::condition_variable FFinishedCv;
  std::thread FHandle;
  std::exception_ptr FFatalException;
  TNotifyThreadEvent FOnTerminate;
};

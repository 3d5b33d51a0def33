#pragma once

// A thread object whose body is Execute.
//
// Life: Created -> Running -> Finished. A thread is made only through Launch (from the derived
// class's factory), which starts the body once the whole object, derived part included, exists,
// so the body never meets a half-built object or an unfinished vtable.
//  - Terminate sets a stop request that the body reads through Terminated; nothing else stops it.
//  - An exception escaping Execute ends the thread, never the process: it is kept and
//    FatalException returns it to the owner.
//  - WaitFor blocks until the body has returned and the system thread has been joined. On the main
//    thread of the call queue it serves the queue while it waits (see TCallQueue): a finishing body
//    may be blocked in a synchronous call, which would otherwise deadlock. It returns as soon as
//    the body has ended, without running what is still pending.
//  - FreeOnTerminate (read when the thread starts; set it in the constructor): the thread deletes
//    itself when its body ends. Launch then hands out no owner and WaitFor is not allowed.
//  - Destruction: a derived class whose body waits on something of its own must stop, wake and
//    join in its own destructor, before its members go. The base destructor joins as a last resort.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "TCallQueue.h"

class EThread : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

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

  // Pauses the calling thread for AMilliseconds on a steady cadence: consecutive pauses of one
  // thread end AMilliseconds apart, so the caller's own work between them does not stretch the
  // period. When that point has already passed, the pause is AMilliseconds from now: a late step
  // never sets off a burst of short pauses to catch up. 0 only yields.
  static void Sleep(std::uint32_t AMilliseconds);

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
  // Throws EThread, destroying AThread, if the system cannot create the thread.
  template <class T>
  static std::unique_ptr<T> Launch(std::unique_ptr<T> AThread) {
    // Read before the start: a self-freeing thread may be gone by the time Start returns.
    const bool selfFreeing = AThread->FreeOnTerminate();
    static_cast<TThread*>(AThread.get())->Start();
    if (selfFreeing) AThread.release();  // the thread owns itself now
    return AThread;
  }

 private:
  void Start();
  void Run();

  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::atomic<bool> FStarted{false};
  bool FFreeOnTerminate = false;

  mutable std::mutex FLock;  // guards FHandle, FFatalException and the finish signal
  std::condition_variable FFinishedCv;
  std::thread FHandle;
  std::exception_ptr FFatalException;
};

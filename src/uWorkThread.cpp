#include "uWorkThread.h"

#include "Conversions.h"
#include "TGUID.h"

std::unique_ptr<TWorkThread> TWorkThread::Create() {
  return Launch(std::unique_ptr<TWorkThread>(new TWorkThread()));
}

TWorkThread::TWorkThread() {
  TGUID guid;
  CreateGUID(guid);  // a failed source leaves the zero GUID: still a valid, if shared, name
  FEvent = std::make_unique<TEvent>(nullptr, TEventReset::Manual, TEventState::NonSignaled,
                                    GUIDToString(guid));
  SetFreeOnTerminate(false);
}

TWorkThread::~TWorkThread() {
  Terminate();
  FEvent->SetEvent();
  WaitFor();
  FEvent.reset();
}

void TWorkThread::StartWork() {
  FEvent->SetEvent();
}

void TWorkThread::Execute() {
  for (;;) {
    // A wait that fails would fail again at once: end instead of running counts back to back.
    if (FEvent->WaitFor(TEvent::Infinite) != TWaitResult::wrSignaled) return;
    FEvent->ResetEvent();
    if (Terminated()) return;

    DoDispMsg(u"线程启动...");
    DoDispMsg(u"Num:" + IntToStr(Num()));

    FSum.store(0, std::memory_order_relaxed);
    const std::int32_t n = Num();
    for (std::int64_t i = 1; i <= n; ++i) {  // 64-bit counter: n may be INT32_MAX
      // A stop request cuts the run short; its partial sum must never reach a total.
      if (Terminated()) return;
      FSum.store(AddWrap(Sum(), static_cast<std::int32_t>(i)), std::memory_order_relaxed);
      TThread::Sleep(1);
    }
    DoWorkStatus(wsOver);
  }
}

void TWorkThread::DoDispMsg(const String& AMsg) {
  if (FOnDispMsg) FOnDispMsg(IntToStr(TagID()) + u":" + AMsg);
}

void TWorkThread::DoWorkStatus(TWorkStatus AStatus) {
  if (FOnWorkStatus) FOnWorkStatus(this, AStatus);
}

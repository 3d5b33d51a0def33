#include "uFrmMain.h"

#include <exception>
#include <utility>

#include "Check.h"
#include "Conversions.h"
#include "TCallQueue.h"
#include "TThread.h"

TFrmMain* FrmMain = nullptr;

namespace {

TFrmMain::TWorkWaitsFactory& WorkWaitsFactory() {
  static TFrmMain::TWorkWaitsFactory factory;
  return factory;
}

String Describe(const std::exception_ptr& AError) {
  try {
    std::rethrow_exception(AError);
  } catch (const std::exception& e) {
    return FromUtf8(e.what());
  } catch (...) {
    return u"an exception of unknown type";
  }
}

}  // namespace

void TFrmMain::SetWorkWaitsFactory(TWorkWaitsFactory AFactory) {
  WorkWaitsFactory() = std::move(AFactory);
}

const TFormClass& TFrmMain::ClassInfo() {
  static const TFormClass info = TFormClass("TFrmMain", "TFRMMAIN", &TFrmBase::ClassInfo())
                                     .Control<&TFrmMain::btnCount>("btnCount")
                                     .Control<&TFrmMain::edtNum>("edtNum", u"Number")
                                     .Handler<&TFrmMain::btnCountClick>("btnCountClick")
                                     .Handler<&TFrmMain::FormCreate>("FormCreate")
                                     .Handler<&TFrmMain::FormDestroy>("FormDestroy");
  return info;
}

std::unique_ptr<TWorkThread> TFrmMain::CreateWorker(std::int32_t ATagID) {
  const TWorkWaitsFactory& factory = WorkWaitsFactory();
  auto worker = TWorkThread::Create(factory ? factory() : nullptr);
  worker->SetOnDispMsg(TOnDispMsg::Of<&TFrmMain::OnThreadDispMsg>(this));
  worker->SetOnWorkStatus(TOnWorkStatus::Of<&TFrmMain::OnWorkStatus>(this));
  worker->SetOnTerminate(TNotifyThreadEvent::Of<&TFrmMain::OnWorkerTerminate>(this));
  worker->SetTagID(ATagID);
  return worker;
}

void TFrmMain::FormCreate(TObject* /*Sender*/) {
  std::int32_t tag = 0;
  for (std::unique_ptr<TWorkThread>* slot : WorkerSlots()) *slot = CreateWorker(++tag);
}

void TFrmMain::FormDestroy(TObject* /*Sender*/) {
  FDestroying = true;
  FProgress.Close();
  // In TagID order; each join serves the call queue, so a finishing run's status calls still
  // complete.
  for (std::unique_ptr<TWorkThread>* slot : WorkerSlots()) slot->reset();
}

void TFrmMain::btnCountClick(TObject* /*Sender*/) {
  if (!ReviveWorkers()) return;  // logged; the button stays usable
  FTotals.WhileNoOtherThreadUsesIt() = {};
  const std::int32_t n = StrToIntDef(edtNum->Text(), 0);
  btnCount->SetEnabled(false);
  for (std::unique_ptr<TWorkThread>* slot : WorkerSlots()) {
    (*slot)->SetNum(n);
    (*slot)->StartWork();
  }
  FProgress.Start(static_cast<std::int64_t>(kWorkerCount) * n);
}

TMonitorGuarded<TFrmMain::TRunTotals>::Locked TFrmMain::LockTotals() {
  TC_CHECK(!TCallQueue::IsMainThread());
  return FTotals.Lock();
}

void TFrmMain::OnWorkStatus(TWorkThread* Sender, TWorkStatus AStatus) {
  const auto totals = LockTotals();  // exits on every path, a throwing Synchronize included
  if (AStatus == wsOver) {
    totals->FSum = AddWrap(totals->FSum, Sender->Sum());
    ++totals->FWorkCount;
    if (totals->FWorkCount == static_cast<std::int32_t>(kWorkerCount)) {
      if (!totals->FRunFailed) OnThreadDispMsg(u"Total Sum:" + IntToStr(totals->FSum));
      TThread::Synchronize([this] {
        FProgress.End(true);  // already ended if a worker failed
        btnCount->SetEnabled(true);
      });
    }
  }
}

void TFrmMain::OnWorkerTerminate(TThread* Sender) {
  const std::exception_ptr error = Sender->FatalException();
  if (!error) return;  // stopped by its owner
  auto* const worker = static_cast<TWorkThread*>(Sender);
  const String failure = IntToStr(worker->TagID()) + u":Count failed: " + Describe(error);
  if (!worker->InRun()) {
    // It ended between runs (its wait for a start failed): no run counts on it, and the next
    // press finds a new worker in its place.
    OnThreadDispMsg(failure);
    TThread::Queue([this, alive = Alive(), tag = worker->TagID()] {
      if (!alive.expired()) (void)ReplaceWorker(WorkerSlot(tag));
    });
    return;
  }
  const auto totals = LockTotals();
  totals->FRunFailed = true;
  ++totals->FWorkCount;
  OnThreadDispMsg(failure);
  // Posted before the button comes back, so the next press finds the new worker in place. The
  // run is cut short: its progress goes at once, while the other worker may still count. The call
  // names the slot, not the worker, whose address a new worker may have by the time it runs.
  TThread::Queue([this, alive = Alive(), tag = worker->TagID()] {
    if (alive.expired()) return;
    FProgress.End(false);
    (void)ReplaceWorker(WorkerSlot(tag));
  });
  if (totals->FWorkCount == static_cast<std::int32_t>(kWorkerCount))
    TThread::Synchronize([this] { btnCount->SetEnabled(true); });
}

std::unique_ptr<TWorkThread>& TFrmMain::WorkerSlot(std::int32_t ATagID) {
  return *WorkerSlots().at(static_cast<std::size_t>(ATagID) - 1);
}

bool TFrmMain::ReviveWorkers() {
  for (std::unique_ptr<TWorkThread>* slot : WorkerSlots()) {
    if (!ReplaceWorker(*slot)) return false;
  }
  return true;
}

bool TFrmMain::ReplaceWorker(std::unique_ptr<TWorkThread>& ASlot) {
  if (FDestroying) return true;               // FormDestroy joins it
  if (!ASlot->FatalException()) return true;  // alive, or already replaced
  const std::int32_t tag = ASlot->TagID();
  std::unique_ptr<TWorkThread> fresh;
  try {
    fresh = CreateWorker(tag);  // this form's callbacks
  } catch (...) {
    // The system has no thread, event or memory to give now: the dead one stays until the next
    // press tries again.
    DispMsg(IntToStr(tag) + u":Count failed: " + Describe(std::current_exception()));
    return false;
  }
  // The slot is never empty; the join serves the queue, where the dead thread may wait for the
  // enabling of the button.
  std::swap(ASlot, fresh);
  fresh.reset();
  return true;
}

std::int64_t TFrmMain::StepsDone() {
  std::int64_t done = 0;
  for (std::unique_ptr<TWorkThread>* slot : WorkerSlots()) done += (*slot)->StepsDone();
  return done;
}

#include "uFrmMain.h"

#include "Conversions.h"
#include "TMonitor.h"
#include "TThread.h"

TFrmMain* FrmMain = nullptr;

const TFormClass& TFrmMain::ClassInfo() {
  static const TFormClass info = TFormClass("TFrmMain", "TFRMMAIN", &TFrmBase::ClassInfo())
                                     .Control<&TFrmMain::btnCount>("btnCount")
                                     .Control<&TFrmMain::edtNum>("edtNum")
                                     .Handler<&TFrmMain::btnCountClick>("btnCountClick")
                                     .Handler<&TFrmMain::FormCreate>("FormCreate")
                                     .Handler<&TFrmMain::FormDestroy>("FormDestroy");
  return info;
}

void TFrmMain::FormCreate(TObject* /*Sender*/) {
  FWorkThread = TWorkThread::Create();
  FWorkThread->SetOnDispMsg(TOnDispMsg::Of<&TFrmMain::OnThreadDispMsg>(this));
  FWorkThread->SetOnWorkStatus(TOnWorkStatus::Of<&TFrmMain::OnWorkStatus>(this));
  FWorkThread->SetTagID(1);

  FWorkThread2 = TWorkThread::Create();
  FWorkThread2->SetOnDispMsg(TOnDispMsg::Of<&TFrmMain::OnThreadDispMsg>(this));
  FWorkThread2->SetOnWorkStatus(TOnWorkStatus::Of<&TFrmMain::OnWorkStatus>(this));
  FWorkThread2->SetTagID(2);
}

void TFrmMain::FormDestroy(TObject* /*Sender*/) {
  // Each join serves the call queue, so a finishing run's status calls still complete.
  FWorkThread.reset();
  FWorkThread2.reset();
}

void TFrmMain::btnCountClick(TObject* /*Sender*/) {
  FWorkCount = 0;
  FSum = 0;
  const std::int32_t n = StrToIntDef(edtNum->Text(), 0);
  btnCount->SetEnabled(false);
  FWorkThread->SetNum(n);
  FWorkThread->StartWork();
  FWorkThread2->SetNum(n);
  FWorkThread2->StartWork();
}

void TFrmMain::OnWorkStatus(TWorkThread* Sender, TWorkStatus AStatus) {
  const TMonitor::Lock lock(this);  // exits on every path, a throwing Synchronize included
  if (AStatus == wsOver) {
    FSum = AddWrap(FSum, Sender->Sum());
    ++FWorkCount;
    if (FWorkCount == 2) {
      OnThreadDispMsg(u"Total Sum:" + IntToStr(FSum));
      TThread::Synchronize([this] { btnCount->SetEnabled(true); });
    }
  }
}

/*
 * Binds the log control and routes other threads' messages through the queue into one capped
 * append.
 */
#include "uFrmBase.h"

#include "TThread.h"

const TFormClass& TFrmBase::ClassInfo() {
  static const TFormClass info =
      TFormClass("TFrmBase", "TFRMBASE", nullptr).Control<&TFrmBase::memMsg>("memMsg", u"Messages");
  return info;
}

void TFrmBase::DispMsg(const String& AMsg) {
  if (memMsg->Lines()->Count() > kLogCap) memMsg->Clear();
  memMsg->Lines()->Add(AMsg);
}

void TFrmBase::OnThreadDispMsg(const String& AMsg) {
  TThread::Queue([this, alive = Alive(), AMsg] {
    if (!alive.expired()) DispMsg(AMsg);
  });
}

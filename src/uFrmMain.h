#pragma once

// The main window: the number box, the Count button and the log; owns the two workers and
// gathers their sums.

#include <cstdint>
#include <memory>

#include "TButton.h"
#include "TEdit.h"
#include "uFrmBase.h"
#include "uWorkThread.h"

class TFrmMain : public TFrmBase {
 public:
  static const TFormClass& ClassInfo();
  const TFormClass& FormClass() const override { return ClassInfo(); }

  // The form's controls, bound by name from its layout when the form is built.
  TButton* btnCount = nullptr;
  TEdit* edtNum = nullptr;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void btnCountClick(TObject* Sender);

 private:
  TFrmMain() = default;
  friend class TForm;

  // Worker thread; serialised by this form's monitor.
  void OnWorkStatus(TWorkThread* Sender, TWorkStatus AStatus);

  // Written by the workers under this form's monitor; reset by the click while no run is going.
  std::int32_t FWorkCount = 0;
  std::int32_t FSum = 0;
  std::unique_ptr<TWorkThread> FWorkThread;
  std::unique_ptr<TWorkThread> FWorkThread2;
};

extern TFrmMain* FrmMain;

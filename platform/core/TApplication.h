#pragma once

// The application object: brings up the windowing backend and the main-thread call queue, owns the
// forms, runs the message loop.
//
// Tear-down (the destructor), in order: every owned form is hidden and destroyed (OnDestroy first,
// while its controls exist and the call queue is still served), newest first; then the backend is
// finalised and the call queue shut down, discarding what is still pending. No message loop runs
// after that.

#include <memory>
#include <vector>

#include "NativeUi.h"
#include "TCallQueue.h"
#include "TForm.h"

class TApplication {
 public:
  // Becomes the global Application until destroyed; one at a time.
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Opens the call queue on this (the main) thread and brings the backend up.
  void Initialize();

  bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }
  void SetMainFormOnTaskBar(bool AValue);

  // Builds a form of class T owned by the application; AReference is set before the form's
  // OnCreate runs. The first form created is the main form.
  template <class T>
  void CreateForm(T*& AReference) {
    auto form = TForm::Create<T>([this, &AReference](T& AForm) {
      AReference = &AForm;
      if (FMainForm == nullptr) FMainForm = &AForm;
    });
    FForms.push_back(std::move(form));
  }

  TForm* MainForm() const { return FMainForm; }

  // Shows the main form and runs the message loop until the main form closes.
  void Run();
  // Ends the message loop.
  void Terminate();
  // Handles what is pending now: events and queued calls.
  void ProcessMessages();

  ui::NativeApplication& Native() const { return *FNative; }

 private:
  std::unique_ptr<ui::NativeApplication> FNative;
  std::vector<TFormPtr<TForm>> FForms;
  TForm* FMainForm = nullptr;
  bool FMainFormOnTaskBar = false;
  bool FInitialized = false;
};

// The one application object while it exists.
extern TApplication* Application;

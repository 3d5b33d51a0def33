/*
 * Brings up the call queue and then the backend, runs the backend's loop on the main form, and
 * undoes both in the opposite order once the forms are gone.
 */
#include "TApplication.h"

#include <stdexcept>

TApplication* Application = nullptr;

TApplication::TApplication() : FNative(ui::CreateNativeApplication()) {
  // Throwing here skips the destructor, so Application keeps pointing at the first object.
  if (Application != nullptr) throw std::logic_error("a second application object");
  Application = this;
}

TApplication::~TApplication() {
  // Newest first, each hidden and its OnDestroy run while the queue is still served.
  while (!FForms.empty()) {
    FForms.pop_back();
  }
  FMainForm = nullptr;
  if (FInitialized) {
    FNative->Finalize();
    TCallQueue::Shutdown();
  }
  Application = nullptr;
}

void TApplication::Initialize() {
  if (FInitialized) throw std::logic_error("TApplication::Initialize called twice");
  TCallQueue::Initialize();
  FNative->Initialize();
  FInitialized = true;
}

void TApplication::SetMainFormOnTaskBar(bool AValue) {
  FMainFormOnTaskBar = AValue;
  FNative->SetMainFormOnTaskBar(AValue);
}

void TApplication::Run() {
  // With no form created there is nothing to show or wait for: returns at once.
  if (FMainForm == nullptr) return;
  FMainForm->Show();
  FNative->RunLoop();
}

void TApplication::Terminate() {
  FNative->Quit();
}

void TApplication::ProcessMessages() {
  FNative->ProcessMessages();
}

/*
 * Pairs the main-thread call queue with the native backend: the queue opens first and shuts down
 * last, on a failed start as in the destructor. FInitialized records that both are up. Built-in
 * files are found only after SetProgramInfo has filled FInfo.
 */
#include "TApplication.h"

#include <stdexcept>

TApplication* Application = nullptr;

TApplication::TApplication(std::unique_ptr<ui::NativeApplication> ANative)
    : FNative(std::move(ANative)) {
  // Both checks throw before the global is touched, and no destructor runs for a half-built
  // object, so an existing Application stays in place.
  if (!FNative) throw std::logic_error("an application object needs a native application");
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
  try {
    FNative->Initialize();
  } catch (...) {
    // What came up goes again, so that another attempt meets the same cause, not this one's
    // leftovers.
    FNative->Finalize();
    TCallQueue::Shutdown();
    throw;
  }
  FInitialized = true;
}

void TApplication::SetProgramInfo(TProgramInfo AInfo) {
  FInfo = std::move(AInfo);
  FNative->SetProgramIdentity(FInfo.Name, FInfo.Version, FInfo.DesktopId);
}

std::string_view TApplication::Resource(std::string_view AName) const {
  if (FInfo.Find != nullptr) {
    // A built-in entry wins even if its bytes are empty; only a null pointer falls through to the
    // backend.
    if (const std::string_view* own = FInfo.Find(AName)) return *own;
  }
  return FNative->Resource(AName);
}

ui::IconSource TApplication::Icon() const {
  ui::IconSource icon{FInfo.IconResource, {}};
  for (const std::string& name : FInfo.IconImages) {
    const std::string_view bytes = Resource(name);
    if (!bytes.empty()) icon.Images.push_back(bytes);
  }
  return icon;
}

void TApplication::Run() {
  // With no form created the loop is not entered, so the call returns at once.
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

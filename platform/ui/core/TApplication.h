#pragma once

// The application object: brings up the windowing backend and the main-thread call queue, owns the
// forms, runs the message loop.
//
// Tear-down (the destructor), in order: every owned form is hidden and destroyed (OnDestroy first,
// while its controls exist and the call queue is still served), newest first; then the backend is
// finalised and the call queue shut down, discarding what is still pending. No message loop runs
// after that.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "NativeUi.h"
#include "TCallQueue.h"
#include "TForm.h"

// What a program hands the framework of its own, before it creates its first form.
struct TProgramInfo {
  // Its name and version as the desktop shows them, and the base name of its desktop entry
  // (Linux desktops match its windows to that entry).
  std::string Name;
  std::string Version;
  std::string DesktopId;
  // The program's built-in files (form layouts, icon images) by name, or nullptr for a name it
  // does not hold. Looked up before the executable's native resources (see NativeApplication).
  const std::string_view* (*Find)(std::string_view AName) = nullptr;
  // Every window's icon: an icon group in the native resources, and built-in image files for a
  // platform that has no such group.
  std::string IconResource;
  std::vector<std::string> IconImages;
};

class TApplication {
 public:
  // Becomes the global Application until destroyed; one at a time. ANative is the backend's
  // application, made by the platform's entry point.
  explicit TApplication(std::unique_ptr<ui::NativeApplication> ANative);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Opens the call queue on this (the main) thread and brings the backend up. If the backend
  // cannot come up, its exception goes on and nothing of the attempt is left: the queue is closed
  // and the backend finalised, so the application may try again.
  void Initialize();

  // Always true: on every backend each form is a top-level window with a taskbar button of its
  // own, the main form's included. Setting it changes nothing.
  bool MainFormOnTaskBar() const { return true; }
  void SetMainFormOnTaskBar(bool /*AValue*/) {}

  void SetProgramInfo(TProgramInfo AInfo);
  // The bytes of a resource: the program's own first, then the executable's; empty if neither.
  std::string_view Resource(std::string_view AName) const;
  // The icon the program handed over, with its images looked up.
  ui::IconSource Icon() const;

  // Builds a form of class T owned by the application; AReference is set before the form's
  // OnCreate runs. The first form created is the main form. If the form cannot be built (its
  // OnCreate throws, say), the exception goes on and neither AReference nor the application keeps
  // the form, which is gone.
  template <class T>
  void CreateForm(T*& AReference) {
    T* made = nullptr;
    try {
      auto form = TForm::Create<T>([this, &AReference, &made](T& AForm) {
        made = &AForm;
        AReference = &AForm;
        if (FMainForm == nullptr) FMainForm = &AForm;
      });
      FForms.push_back(std::move(form));
    } catch (...) {
      if (made != nullptr) {
        if (FMainForm == made) FMainForm = nullptr;
        AReference = nullptr;
      }
      throw;
    }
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
  TProgramInfo FInfo;
  std::vector<TFormPtr<TForm>> FForms;
  TForm* FMainForm = nullptr;
  bool FInitialized = false;
};

// The one application object while it exists.
extern TApplication* Application;

#pragma once

// The progress of a form's long work, shown where the desktop shows such progress: the window's
// taskbar button on Windows, the program's icon in a Linux dock or launcher (named by the
// desktop entry the program hands the application, see TProgramInfo). A desktop without such a
// place shows nothing, silently. Main thread only; lives no longer than its form.

#include <memory>

#include "NativeUi.h"

class TForm;

class TTaskbarProgress {
 public:
  explicit TTaskbarProgress(TForm& AForm);
  ~TTaskbarProgress();
  TTaskbarProgress(const TTaskbarProgress&) = delete;
  TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

  // Shows AFraction of the work done: below 0 (or not a number) shows 0, above 1 shows 1.
  void SetProgress(double AFraction);
  // Shows no progress any more.
  void Clear();

 private:
  std::unique_ptr<ui::NativeTaskProgress> FNative;
};

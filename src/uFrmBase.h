#pragma once

// The base window: a scrolling message log and the two ways of writing a line into it.

#include "String.h"
#include "TForm.h"
#include "TMemo.h"

class TFrmBase : public TForm {
 public:
  // More than this many lines in the log: the next message empties it first. Every test, model
  // and benchmark of the log reads it from here.
  static constexpr int kLogCap = 5000;

  static const TFormClass& ClassInfo();
  const TFormClass& FormClass() const override { return ClassInfo(); }

  // The form's controls, bound by name from its layout when the form is built.
  TMemo* memMsg = nullptr;

 protected:
  TFrmBase() = default;

  // Appends AMsg to the log, emptying it first once it holds more than kLogCap lines. Main thread.
  void DispMsg(const String& AMsg);
  // Any thread: posts a call, owning its copy of AMsg, that runs DispMsg on the main thread, and
  // returns at once (runs it at once on the main thread). A call still pending when the form is
  // gone does nothing.
  void OnThreadDispMsg(const String& AMsg);

  friend class TForm;
};

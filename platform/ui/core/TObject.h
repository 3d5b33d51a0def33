#pragma once

#include "TMethod.h"

// Root of the UI classes, so that an event's Sender can be any of them.
class TObject {
 public:
  virtual ~TObject() = default;

 protected:
  TObject() = default;
};

using TNotifyEvent = TMethod<void(TObject* Sender)>;

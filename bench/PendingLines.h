#pragma once

// What a burst of appends leaves to the toolkit's next message to the log, done now, without the
// drawing the loop would do after it, so a tight burst's figure includes every line going in.

#include "TMemo.h"

void PutPendingLinesIn(TMemo& ALog);

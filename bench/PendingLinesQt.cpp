#include "PendingLines.h"

// Qt's document takes each line when it is appended: nothing waits.
void PutPendingLinesIn(TMemo& /*ALog*/) {}

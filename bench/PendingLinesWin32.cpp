#include <windows.h>

#include "PendingLines.h"
#include "Win32Control.h"

// The memo puts the lines appended while it is held off screen into the control at the first
// message to its window; the loop's own is the one that also draws it again.
void PutPendingLinesIn(TMemo& ALog) {
  SendMessageW(dynamic_cast<ui::win32::Win32Control&>(ALog.Native()).Handle(), WM_NULL, 0, 0);
}

/*
 * Caps at kEditMaxLength what the user can type into the text box.
 */
#include "Win32Edit.h"

namespace ui::win32 {

Win32Edit::Win32Edit(Win32Form& AForm)
    : Win32Control(AForm, L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE) {
  SendMessageW(Handle(), EM_LIMITTEXT, kEditMaxLength, 0);
}

}  // namespace ui::win32

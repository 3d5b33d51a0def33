/*
 * Queues input messages, each with a snapshot of the 256 key states, and later sends them again
 * one at a time, oldest first. The caller passes to Hold what Holds accepts, then calls
 * HandOverNext until the queue is empty or another paste begins. Some messages are accepted only
 * behind one already queued, so the queue's own content decides what joins it.
 */
#include "Win32MemoHeldInput.h"

#include <algorithm>

namespace ui::win32 {

namespace {

bool IsModifier(WPARAM AKey) {
  switch (AKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// What starts the user's input that waits: not Alt+F4 and the other system keys, which the window
// acts on at once, but Alt+Backspace (undo).
bool StartsInput(UINT AMessage, WPARAM AWParam) {
  switch (AMessage) {
    case WM_KEYDOWN:
      return !IsModifier(AWParam);
    case WM_SYSKEYDOWN:
      return AWParam == VK_BACK;
    case WM_CHAR:
    case WM_IME_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_CONTEXTMENU:
      return true;
    default:
      return false;
  }
}

bool FollowsInput(UINT AMessage) {
  switch (AMessage) {
    // Here for the modifiers, which StartsInput turns away: a Shift press behind a held key must
    // keep its place in the order.
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP:
      return true;
    default:
      return false;
  }
}

bool Releases(UINT APress, UINT AMessage) {
  return (APress == WM_LBUTTONDOWN || APress == WM_LBUTTONDBLCLK) ? AMessage == WM_LBUTTONUP
                                                                  : AMessage == WM_MBUTTONUP;
}

}  // namespace

bool Win32MemoHeldInput::Holds(UINT AMessage, WPARAM AWParam) const {
  return StartsInput(AMessage, AWParam) || (!FHeld.empty() && FollowsInput(AMessage));
}

void Win32MemoHeldInput::Hold(UINT AMessage, WPARAM AWParam, LPARAM ALParam) {
  Input input{AMessage, AWParam, ALParam, {}};
  // Without a snapshot the message is replayed with no key down or toggled.
  if (!GetKeyboardState(input.keys.data())) input.keys.fill(0);
  FHeld.push_back(input);
}

bool Win32MemoHeldInput::HandOverNext(HWND AWindow) {
  if (FHeld.empty()) return false;
  Input input = FHeld.front();
  // Removed before it is sent: its handler may complete a short paste and hand over the next
  // inputs from inside this call, which would otherwise send this one twice.
  FHeld.pop_front();
  std::array<BYTE, 256> now{};
  const bool saved = GetKeyboardState(now.data()) != FALSE;
  SetKeyboardState(input.keys.data());
  SendMessageW(AWindow, input.message, input.wParam, input.lParam);
  const bool pressed = input.message == WM_LBUTTONDOWN || input.message == WM_LBUTTONDBLCLK ||
                       input.message == WM_MBUTTONDOWN;
  const int button = input.message == WM_MBUTTONDOWN ? VK_MBUTTON : VK_LBUTTON;
  // The high bit of a key's state means down. A release still queued will be sent in its turn, so
  // none is made up then.
  if (pressed && saved && (now[button] & 0x80) == 0 &&
      std::none_of(FHeld.begin(), FHeld.end(),
                   [&](const Input& ALater) { return Releases(input.message, ALater.message); })) {
    // Released already, and not here: the control, which took the mouse on the press, lets go.
    const UINT release = input.message == WM_MBUTTONDOWN ? WM_MBUTTONUP : WM_LBUTTONUP;
    SendMessageW(AWindow, release, 0, input.lParam);
  }
  if (saved) SetKeyboardState(now.data());
  return true;
}

}  // namespace ui::win32

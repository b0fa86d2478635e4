#include "desktop/waiting.h"

namespace vantrel {

void ServeWaiting(const Serving& serving) {
  MSG msg;
  // Looking for a message serves what was sent first; a range with no message
  // then takes nothing. The user's typing is taken with the "W" call, as in the
  // message loop: the "A" one would hand a typed character on converted to the
  // ANSI code page, '?' for what it cannot hold.
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  if (serving.input) {
    while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
           PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
      serving.input(msg);
    }
  }
  if (serving.paint) {
    while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
  }
}

void AwaitServing(const Serving& serving, DWORD milliseconds) {
  DWORD wakeFor = QS_SENDMESSAGE;
  if (serving.input) wakeFor |= QS_INPUT;
  if (serving.paint) wakeFor |= QS_PAINT;
  // Not expected to fail; a short pause then keeps the caller from spinning.
  if (MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, wakeFor) == WAIT_FAILED) {
    constexpr DWORD kPauseMs = 10;
    Sleep(milliseconds < kPauseMs ? milliseconds : kPauseMs);
  }
}

}  // namespace vantrel

#include "desktop/waiting.h"

#include "desktop/controls.h"

namespace vantrel {
namespace {

// Typing and the left button: what a wait may hand on in the middle of a press.
bool Harmless(const MSG& msg) {
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      return msg.wParam != VK_ESCAPE && msg.wParam != VK_APPS && msg.wParam != VK_F10;
    case WM_CHAR:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      return true;
    default:
      return false;
  }
}

// Takes the press due next, while there is room to keep it and nothing else
// posted is due before it: what was queued behind a press is handled after it.
bool TakePress(const Serving& serving, MSG* msg) {
  if (!serving.pressesKept || *serving.pressesKept >= serving.mostKept ||
      !PeekMessageW(msg, nullptr, 0, 0, PM_NOREMOVE) ||
      (msg->message != WM_HOTKEY && msg->message != kFeedbackMessage)) {
    return false;
  }
  return PeekMessageW(msg, nullptr, msg->message, msg->message, PM_REMOVE) != FALSE;
}

// The input message due next (keys before the mouse), left where it is.
bool NextInput(MSG* msg) {
  return PeekMessageW(msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ||
         PeekMessageW(msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE);
}

}  // namespace

bool CloseQueued(HWND window) {
  constexpr UINT kPosted = PM_QS_POSTMESSAGE;
  MSG msg;
  while (PeekMessageW(&msg, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE | kPosted)) {
    // A WM_QUIT is found whatever the range.
    if (msg.message != WM_CLOSE || msg.hwnd == window) return true;
    if (PeekMessageW(&msg, msg.hwnd, WM_CLOSE, WM_CLOSE, PM_REMOVE | kPosted)) {
      DispatchMessageW(&msg);
    }
  }
  return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE | kPosted) != FALSE;
}

void ServeWaiting(Serving& serving, Tick until) {
  MSG msg;
  // Looking for a message serves what was sent first; a range with no message
  // then takes nothing. The user's typing is taken with the "W" call, as in the
  // message loop: the "A" one would hand a typed character on converted to the
  // ANSI code page, '?' for what it cannot hold.
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  while (serving.input && TickNow() < until) {
    if (TakePress(serving, &msg)) {
      DispatchMessageW(&msg);
    } else if (!NextInput(&msg)) {
      break;
    } else if (!Harmless(msg)) {
      serving.input = nullptr;
    } else {
      PeekMessageW(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
      serving.input(msg);
    }
  }
  while (serving.paint && TickNow() < until &&
         PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) {
    DispatchMessageW(&msg);
  }
}

void AwaitServing(const Serving& serving, DWORD milliseconds) {
  DWORD wakeFor = QS_SENDMESSAGE;
  if (serving.input) wakeFor |= QS_INPUT;
  // A press that cannot be kept does not wake the wait: it stays queued.
  if (serving.input && serving.pressesKept && *serving.pressesKept < serving.mostKept) {
    wakeFor |= QS_HOTKEY;
  }
  if (serving.paint) wakeFor |= QS_PAINT;
  // Not expected to fail; a short pause then keeps the caller from spinning.
  if (MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, wakeFor) == WAIT_FAILED) {
    constexpr DWORD kPauseMs = 10;
    Sleep(milliseconds < kPauseMs ? milliseconds : kPauseMs);
  }
}

}  // namespace vantrel

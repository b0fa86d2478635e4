#include "desktop/paste_guard.h"

#include "desktop/clipboard.h"

namespace vantrel {
namespace {

bool g_waitOn = true;
// A Ctrl+V went out and the application has not asked for its text yet.
bool g_unread = false;
bool g_sent = false;  // a Ctrl+V went out, at
DWORD g_sentAt = 0;   // GetTickCount() of the last one

// Serves what other programs sent (their requests for the text among them),
// hands on the user's input and paints; other posted messages, the next presses
// among them, stay where they are.
void ServeWaitingMessages(InputHandler handleInput) {
  MSG msg;
  // Looking for a message serves what was sent first; a range with no message
  // then takes nothing.
  while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
         PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    handleInput(msg);
  }
  while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
}

}  // namespace

void WaitForPreviousPaste(InputHandler handleInput) {
  while (g_unread && g_waitOn) {
    // What is already waiting first: the wait below wakes only for what is new.
    ServeWaitingMessages(handleInput);
    const DWORD waited = GetTickCount() - g_sentAt;
    if (!g_unread || waited >= kReadPatienceMs) break;
    const DWORD woke = MsgWaitForMultipleObjects(0, nullptr, FALSE, kReadPatienceMs - waited,
                                                 QS_SENDMESSAGE | QS_PAINT | QS_INPUT);
    // Not expected; a short pause keeps the loop from spinning until the bound.
    if (woke == WAIT_FAILED) Sleep(kRetryPauseMs);
  }
  g_unread = false;
}

void NotePasteSent() {
  g_unread = true;
  g_sent = true;
  g_sentAt = GetTickCount();
}

bool PastedWithin(DWORD milliseconds) { return g_sent && GetTickCount() - g_sentAt < milliseconds; }

bool HandleClipboardMessage(HWND hwnd, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_RENDERFORMAT:
      // An application asks for the text: the previous paste is being read.
      RenderOfferedText(static_cast<UINT>(wParam));
      g_unread = false;
      return true;
    case WM_RENDERALLFORMATS:
      RenderOfferedTextForGood(hwnd);
      g_unread = false;
      return true;
    case WM_DESTROY:
      // The text stays on the clipboard after the window is gone; the system asks
      // with WM_RENDERALLFORMATS too, but not every system does on every way out.
      RenderOfferedTextForGood(hwnd);
      g_unread = false;
      return false;
    case WM_DESTROYCLIPBOARD:
      // Emptied, by us or another program: nobody can ask for this text any more.
      DropOfferedText();
      g_unread = false;
      return true;
    default:
      return false;
  }
}

void SetPasteWaitForTesting(bool on) { g_waitOn = on; }

void ResetPasteGuardForTesting() {
  ResetClipboardForTesting();
  g_waitOn = true;
  g_unread = false;
  g_sent = false;
  g_sentAt = 0;
}

}  // namespace vantrel

#include "desktop/paste_guard.h"

namespace vantrel {
namespace {

DWORD g_guardMs = kPasteGuardMs;
bool g_sent = false;
DWORD g_sentAt = 0;  // GetTickCount() when the last Ctrl+V went out

// What is left of the guard time; GetTickCount wraps, the difference does not.
DWORD Remaining() {
  if (!g_sent) return 0;
  const DWORD elapsed = GetTickCount() - g_sentAt;
  return elapsed >= g_guardMs ? 0 : g_guardMs - elapsed;
}

}  // namespace

void WaitForPreviousPaste() {
  for (DWORD left = Remaining(); left > 0; left = Remaining()) {
    const DWORD woke = MsgWaitForMultipleObjects(0, nullptr, FALSE, left, QS_SENDMESSAGE);
    if (woke == WAIT_OBJECT_0) {
      // Serves the sent messages; a posted one is neither taken nor reported.
      MSG msg;
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    } else if (woke != WAIT_TIMEOUT) {
      // The wait itself failed: the rest of the guard is short, so sit it out.
      Sleep(left);
    }
  }
}

void NotePasteSent() {
  g_sent = true;
  g_sentAt = GetTickCount();
}

void SetPasteGuardForTesting(DWORD milliseconds) { g_guardMs = milliseconds; }

void ResetPasteGuardForTesting() {
  g_guardMs = kPasteGuardMs;
  g_sent = false;
  g_sentAt = 0;
}

}  // namespace vantrel

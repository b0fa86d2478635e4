// Keeps one paste from overwriting the clipboard while the application in front
// may still be about to read the one before.
//
// The keys of a Ctrl+V reach the focused application some time after they were
// sent, when its thread gets round to them; it then opens the clipboard once and
// reads it. A next press written to the clipboard before that moment replaces
// the text the application was about to paste, and one that holds the clipboard
// at that moment makes it paste nothing. So a press that comes within
// kPasteGuardMs of the previous Ctrl+V waits out the rest of that time before it
// touches the clipboard; a single press, or presses further apart, never wait.
#pragma once

#include "desktop/win32.h"

namespace vantrel {

inline constexpr DWORD kPasteGuardMs = 30;

// Returns once kPasteGuardMs have passed since the last NotePasteSent(), at once
// when they have already. Meanwhile messages other programs send to this thread
// are served; nothing posted is taken, so presses waiting behind this one stay
// in their order.
void WaitForPreviousPaste();
// The Ctrl+V of a paste has just been sent.
void NotePasteSent();

// Tests: another guard time (0 switches the guard off) until the next reset.
void SetPasteGuardForTesting(DWORD milliseconds);
void ResetPasteGuardForTesting();

}  // namespace vantrel

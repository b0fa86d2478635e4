// Keeps one paste from overwriting the clipboard before the application in front
// has read the one before.
//
// The keys of a Ctrl+V reach the focused application some time after they were
// sent, when its thread gets round to them; on a busy machine that can be a
// tenth of a second and more. The application then opens the clipboard once and
// reads it. A next press written to the clipboard before that moment replaces
// the text it was about to paste, and one that holds the clipboard at that
// moment makes it paste nothing. No fixed pause is long enough for every
// machine, so the text is put on the clipboard as a promise (delayed rendering:
// CF_TEXT without data, owned by our window) and handed over when the
// application asks for it. That request is the moment the previous paste has
// been read, and the next press waits for it; for an application that never
// asks, it waits kReadPatienceMs at most.
#pragma once

#include "desktop/paste_state.h"
#include "desktop/waiting.h"
#include "desktop/win32.h"

namespace vantrel {

// How long a press waits at most for the application to read the previous paste.
inline constexpr DWORD kReadPatienceMs = 500;

// Returns once the application in front has asked for the text of the previous
// paste, or kReadPatienceMs after its Ctrl+V, or at once when there is none.
// Meanwhile messages other programs send to this thread (their requests for the
// text among them) are served, the windows are painted, and the user's keyboard
// and mouse input is given to handleInput; other posted messages are not taken,
// so presses waiting behind this one stay in their order.
void WaitForPreviousPaste(PasteState& paste, InputHandler handleInput);

// The Ctrl+V of a text offered with OfferClipboardText has just been sent: the
// next press waits for it.
void NotePasteSent(PasteState& paste);
// Whether a Ctrl+V went out less than this long ago.
bool PastedWithin(const PasteState& paste, DWORD milliseconds);

// A reader of another process that asks for every paste (clipboard history, a
// clipboard manager) asks as soon as the clipboard is closed, and holds it open
// while it reads: the application's one try on Ctrl+V would find it busy and
// paste nothing. Once such a reader has asked for one of the last
// kReaderMemory pastes, a press waits, before its Ctrl+V, for the reader's
// request and for the clipboard to be free again: kReaderPatienceMs at most,
// serving messages as above. On a desktop without such a reader nothing waits.
//
// One paste is not enough to go by: a reader that got to a text after the
// application did finds it already made and does not ask us, and a reader busy
// elsewhere skips a change now and then; both still read the next one, at the
// moment the application does.
inline constexpr DWORD kReaderPatienceMs = 150;
inline constexpr unsigned kReaderMemory = 8;
// A new text is about to be offered: what readers did with the last one counts.
void NoteNewOffer(PasteState& paste);
void WaitForOtherReaders(PasteState& paste, HWND owner, InputHandler handleInput);

// WM_RENDERFORMAT, WM_RENDERALLFORMATS, WM_DESTROYCLIPBOARD and WM_DESTROY of the
// window that owns the offered text. True when the message needs nothing more.
// A request of the process the Ctrl+V went to (or of an asker that cannot be
// told) is the paste read; another process's is served and noted.
bool HandleClipboardMessage(PasteState& paste, HWND hwnd, UINT message, WPARAM wParam);

}  // namespace vantrel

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
#include "desktop/ticks.h"
#include "desktop/waiting.h"
#include "desktop/win32.h"

namespace vantrel {

// How long a press waits at most for the application to read the previous paste.
inline constexpr DWORD kReadPatienceMs = 500;

// A reader of another process that asks for every paste (clipboard history, a
// clipboard manager) asks as soon as the clipboard is closed, and holds it open
// while it reads: the application's one try on Ctrl+V would find it busy and
// paste nothing. Once such a reader has asked for one of the last
// kReaderMemory pastes, a press waits, before its Ctrl+V, for the reader's
// request and for the clipboard to be free again: kReaderPatienceMs at most.
// On a desktop without such a reader nothing waits.
//
// One paste is not enough to go by: a reader that got to a text after the
// application did finds it already made and does not ask us, and a reader busy
// elsewhere skips a change now and then; both still read the next one, at the
// moment the application does.
inline constexpr DWORD kReaderPatienceMs = 150;
inline constexpr unsigned kReaderMemory = 8;

// What the paste keeps from one press to the next, and the steps of a press
// that use it. It belongs to the window that owns the clipboard's text: the
// form's registry entry holds it, so it is made with the window and goes with
// it, and a fresh window starts with a fresh one.
//
// A press, in order: Begin; WaitForPreviousPaste; then, if it goes ahead in the
// window in front, Offering (and the text offered with OfferClipboardText into
// offer()), WaitForOtherReaders and CtrlVSent once its Ctrl+V went out; End,
// pasted or not. The owner window's clipboard messages go to
// HandleClipboardMessage. The waits serve what other programs send, the
// windows' painting and the user's input (given to handleInput); other posted
// messages are not taken, so presses waiting behind this one stay in order.
class PasteState {
 public:
  // The window a key that went down at pressedAt was pressed in: the one of the
  // press being handled, or of the press before when the key went down before
  // that one was done; else `front`, the window in front now.
  HWND WindowPressedIn(Tick pressedAt, HWND front) const;
  // The press made in `pressedIn` is being handled, until End.
  void Begin(HWND pressedIn);
  bool Handling() const { return handling_; }
  // Returns once the application the previous Ctrl+V went to has asked for its
  // text, or kReadPatienceMs after that Ctrl+V, or at once when there is none.
  void WaitForPreviousPaste(InputHandler handleInput);
  // The press goes ahead: a new text is about to be offered, for the window it
  // was pressed in, of this process; what readers did with the last one counts.
  void Offering(DWORD targetProcess);
  Offer& offer() { return offer_; }
  // Before the Ctrl+V: where a reader asked for one of the last pastes, waits
  // for its request and its close of the clipboard (kReaderPatienceMs at most).
  void WaitForOtherReaders(HWND owner, InputHandler handleInput);
  // The Ctrl+V of the offered text has just been sent: the next press waits for
  // its read.
  void CtrlVSent();
  // The press is done, pasted or not.
  void End();
  // Whether a Ctrl+V went out less than this long ago.
  bool PastedWithin(DWORD milliseconds) const;

  // WM_RENDERFORMAT, WM_RENDERALLFORMATS, WM_DESTROYCLIPBOARD and WM_DESTROY of
  // the window that owns the offered text. True when the message needs nothing
  // more. A request of the process the Ctrl+V went to (or of an asker that
  // cannot be told) is the paste read; another process's is served and noted.
  bool HandleClipboardMessage(HWND hwnd, UINT message, WPARAM wParam);

 private:
  Offer offer_;
  bool handling_ = false;
  // The window of the press being handled, or of the last one, and until when
  // that one was handled.
  HWND pressedIn_ = nullptr;
  Tick handledUntil_ = 0;
  // The process the last Ctrl+V went to: only its reading the text counts as
  // the paste read.
  DWORD targetProcess_ = 0;
  bool unread_ = false;  // a Ctrl+V went out and its text has not been asked for
  bool sent_ = false;    // a Ctrl+V went out, at sentAt_
  Tick sentAt_ = 0;
  // Another process (a clipboard manager, history) asked for this paste's text;
  // how many pastes ago one last did.
  bool readerAsked_ = false;
  unsigned pastesSinceReader_ = ~0u;
};

// Tests only: with false, no press waits for the previous paste's read, to show
// what that wait prevents. ResetPasteGuardForTesting puts the wait back.
void WaitForReadsForTesting(bool wait);
void ResetPasteGuardForTesting();

}  // namespace vantrel

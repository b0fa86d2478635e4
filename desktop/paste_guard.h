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

class TextCopy;  // desktop/window_ops.h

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

// A WM_CLOSE to the window or a WM_QUIT queued behind presses (another
// program's, or the end of a flood of them) lets the presses before it run for
// kCloseGraceMs from when a press first sees it, their waits included; then
// the window is to go at once, with the presses still queued for it.
inline constexpr DWORD kCloseGraceMs = 250;

// A press of one of the keys, as it waits for the presses before it: which
// key, when it went down and the window that was in front when it did (as
// near to that moment as can be seen: when the press was taken or came). It
// pastes into that window or nowhere.
struct Press {
  int key;
  Tick pressedAt;
  HWND pressedIn;
  bool sent;  // by another program; else taken from the queue, where the user's come
};

// What the paste keeps from one press to the next, and the steps of a press
// that use it. It belongs to the window that owns the clipboard's text: the
// form's registry entry holds it, so it is made with the window and goes with
// it, and a fresh window starts with a fresh one. The entry never moves while
// the window lives (desktop/controls.h), but it is emptied when the window
// goes: a step that served messages finds the form again before the next one.
//
// Presses are handled one at a time, in the order they were made: Queue, then
// TakeNext when no press is in hand, from the message loop. A press, in order: Begin;
// WaitForPreviousPaste; then, if it goes ahead in the window in front,
// OfferText, WaitForOtherReaders and CtrlVSent once its Ctrl+V went out; End,
// pasted or not. The owner window's clipboard messages go to
// HandleClipboardMessage. The waits serve what other programs send, the
// windows' painting, the user's typing (given to handleInput) and the presses
// that come meanwhile, while there is room for them (the rest stay queued, in
// order); nothing that could close the window or start a modal loop in the
// middle of a press, and never past their bound.
class PasteState {
 public:
  // Whether a press can be kept until the ones before it are done: not when kMostWaiting are
  // waiting already, more than a hand makes within one press's wait, and few enough that a program
  // flooding us with presses cannot keep the window busy for long. A refusal is to be heard
  // (`*heard`) when it is the first since a press was last taken: a flood once, not once a press.
  bool HasRoom(bool* heard);
  // Keeps a press there is room for.
  void Queue(const Press& press);
  // The press to handle next, unless one is in hand or none waits.
  bool TakeNext(Press* press);
  // The press to handle next was taken from the queue: it came before whatever
  // is queued now, and goes first.
  bool NextWasQueued() const { return count_ && !waiting_[first_].sent; }
  // No press in hand and none waiting.
  bool Idle() const { return !handling_ && !count_; }
  // No press in hand and one waiting: TakeNext would take it.
  bool NextReady() const { return !handling_ && count_ > 0; }
  // The owner's timer takes the presses waiting, one per tick, and gives the
  // fast keys back: StartTimer is true when it is to be started now (presses
  // wait or the fast keys are held, and it does not run yet), StopTimer when
  // it is to be stopped (neither).
  bool StartTimer();
  bool StopTimer();
  // The window is being destroyed, or is handing its text over for good: no
  // press runs any more.
  bool Closing() const { return closing_; }

  // A press is being handled, until End.
  void Begin() { handling_ = true; }
  bool Handling() const { return handling_; }
  // Returns once the application the previous Ctrl+V went to has asked for its
  // text, or kReadPatienceMs after that Ctrl+V, or at once when there is none:
  // true then. False when an overdue close (CloseOverdue) ended it first: the
  // paste before may not have been read, and the press is to be given up.
  bool WaitForPreviousPaste(HWND owner, InputHandler handleInput);
  // Promises the text on the clipboard (OfferClipboardText) for the window in
  // front, `target`. True when the clipboard took it.
  bool OfferText(HWND owner, HWND target, TextCopy text);
  // Before the Ctrl+V: where a reader asked for one of the last pastes, waits
  // for its request and its close of the clipboard (kReaderPatienceMs at most,
  // less when the close is overdue).
  void WaitForOtherReaders(HWND owner, InputHandler handleInput);
  // True once a close queued for the owner (CloseQueued) has been seen
  // kCloseGraceMs ago or more: the owner is to be destroyed now.
  bool CloseOverdue(HWND owner);
  // The Ctrl+V of the offered text has just been sent: the next press waits for
  // its read.
  void CtrlVSent();
  // The press is done, pasted or not.
  void End();
  // Whether a Ctrl+V went out less than this long ago.
  bool PastedWithin(DWORD milliseconds) const;

  // The fast keys (app/slots.cpp): true when they are to be taken now, for a
  // press that went down at pressedAt: keys come fast (a Ctrl+V went out less
  // than gapMs ago, or the press is handled more than lateMs after its key went
  // down) and they are not held yet. They are then held.
  bool HoldFastKeys(Tick pressedAt, DWORD gapMs, DWORD lateMs);
  // True when they are to be given back now: held, no press in hand and no
  // Ctrl+V within gapMs. They are then no longer held.
  bool ReleaseFastKeys(DWORD gapMs);

  // WM_RENDERFORMAT, WM_RENDERALLFORMATS, WM_DESTROYCLIPBOARD and WM_DESTROY of
  // the window that owns the offered text. True when the message needs nothing
  // more. A request of the application the text was offered to (or of an asker
  // that cannot be told) is the paste read; another process's, while the
  // press that offered it is in hand, is a reader's; our own is neither.
  bool HandleClipboardMessage(HWND hwnd, UINT message, WPARAM wParam);

 private:
  // A press's waits serve the user's input, the windows' painting, and the
  // presses that come meanwhile, made for the window in front when they come,
  // while there is room for them.
  Serving WhileWaiting(InputHandler handleInput) const;

  static constexpr int kMostWaiting = 16;
  Press waiting_[kMostWaiting] = {};
  int first_ = 0;
  int count_ = 0;
  bool ticking_ = false;
  bool refused_ = false;
  bool closing_ = false;
  bool handling_ = false;
  bool fastKeys_ = false;
  bool closeSeen_ = false;  // a close is queued, seen at closeSeenAt_
  Tick closeSeenAt_ = 0;
  Offer offer_;
  // The application the offered text is for: only its reading the text counts
  // as the paste read; offered_ while that text is ours on the clipboard.
  struct Target {
    HWND window = nullptr;  // the window in front
    DWORD process = 0;      // its process
    // The process of its keyboard focus. An application shown inside another
    // process's frame (as Windows shows some of its apps) has the focus there
    // and reads through windows of its own.
    DWORD focusProcess = 0;
    bool Asks(HWND opener, DWORD asker) const;
  };
  Target target_;
  bool offered_ = false;
  bool unread_ = false;  // a Ctrl+V went out and its text has not been asked for
  bool sent_ = false;    // a Ctrl+V went out, at sentAt_
  Tick sentAt_ = 0;
  // Another process (a clipboard manager, history) asked for this paste's text;
  // for how many more pastes the last one that did is waited for. (All zero
  // to start with: the registry's table costs the exe nothing.)
  bool readerAsked_ = false;
  unsigned pastesReaderKept_ = 0;
};

}  // namespace vantrel

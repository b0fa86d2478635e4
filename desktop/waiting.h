// Waiting without leaving anybody waiting on us. Every wait of the program
// answers what other programs send to its thread meanwhile: a reader asking for
// the text on the clipboard sends its request and waits for the answer,
// sometimes holding the clipboard that we wait for. What else a wait serves, it
// is told; whatever it serves, it ends on time.
#pragma once

#include "desktop/ticks.h"
#include "desktop/win32.h"

namespace vantrel {

using InputHandler = void (*)(const MSG& msg);

// What a wait serves besides sent messages. Other posted messages are never
// taken: they stay in their queue, in order, for the message loop.
struct Serving {
  // The user's typing and left clicks, handed to `input`; or, null, all of it
  // left queued. Input that would
  // close a window or start a modal loop of the system's (the system keys: Alt,
  // F10, Alt+F4; Esc; the other mouse buttons: a box's menu) is left queued,
  // and with it all input after it, for the rest of the wait.
  InputHandler input = nullptr;
  bool paint = false;  // WM_PAINT of our windows
  // Presses (WM_HOTKEY and the labels' notification, posted) are dispatched as
  // they come, to be kept behind the press that waits, while fewer than
  // mostKept are kept (*pressesKept) and nothing else posted is due before
  // them: each is then made for the window in front at that moment, the
  // nearest to its key going down that can be seen. The rest stay in the
  // queue, in order. Taken with the input, and no longer once input that must
  // wait is queued.
  const int* pressesKept = nullptr;
  int mostKept = 0;
};

// Whether a WM_CLOSE to `window` or a WM_QUIT is queued, behind whatever
// else; only posted messages are looked at, nothing sent is served. A
// WM_CLOSE to one of its children (which stays, and answers nothing) is
// handed to the child on the way, so that one to the window behind it is seen.
bool CloseQueued(HWND window);

// Serves what is waiting now; no more input or painting once `until` has come.
void ServeWaiting(Serving& serving, Tick until);
// Waits up to `milliseconds` for something new of what `serving` serves.
void AwaitServing(const Serving& serving, DWORD milliseconds);

// Serves until done() holds or boundMs after start. done() is looked at once
// what was already waiting has been served, then whenever something new comes
// and at least every lookEveryMs.
template <typename Done>
void WaitServing(Tick start, DWORD boundMs, DWORD lookEveryMs, Serving serving, Done done) {
  for (;;) {
    ServeWaiting(serving, start + boundMs);
    if (done()) return;
    const ULONGLONG waited = MillisecondsSince(start);
    if (waited >= boundMs) return;
    const DWORD left = boundMs - static_cast<DWORD>(waited);
    AwaitServing(serving, left < lookEveryMs ? left : lookEveryMs);
  }
}

}  // namespace vantrel

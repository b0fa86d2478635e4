#include "desktop/paste_guard.h"

#include "desktop/clipboard.h"

namespace vantrel {
namespace {

// Serves what other programs sent (their requests for the text among them),
// hands on the user's input and paints; other posted messages, the next presses
// among them, stay where they are.
void ServeWaitingMessages(InputHandler handleInput) {
  MSG msg;
  // Looking for a message serves what was sent first; a range with no message
  // then takes nothing. The user's typing is taken with the "W" call, as in the
  // message loop: the "A" one would hand a typed character on converted to the
  // ANSI code page, '?' for what it cannot hold.
  while (PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
         PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    handleInput(msg);
  }
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
}

// Serves messages as above until done() holds or boundMs after start. done() is
// looked at once what was already waiting has been served, then whenever
// something new comes and at least every lookEveryMs.
template <typename Done>
void WaitServing(Tick start, DWORD boundMs, DWORD lookEveryMs, InputHandler handleInput,
                 Done done) {
  for (;;) {
    // What is already waiting first: the wait below wakes only for what is new.
    ServeWaitingMessages(handleInput);
    if (done()) return;
    const ULONGLONG waited = MillisecondsSince(start);
    if (waited >= boundMs) return;
    const DWORD left = boundMs - static_cast<DWORD>(waited);
    const DWORD woke =
        MsgWaitForMultipleObjects(0, nullptr, FALSE, left < lookEveryMs ? left : lookEveryMs,
                                  QS_SENDMESSAGE | QS_PAINT | QS_INPUT);
    // Not expected; a short pause keeps the loop from spinning until the bound.
    if (woke == WAIT_FAILED) Sleep(kRetryPauseMs);
  }
}

// Whether the clipboard can be opened right now: nobody else holds it.
bool ClipboardFree(HWND owner) {
  if (!OpenClipboard(owner)) return false;
  CloseClipboard();
  return true;
}

// The process of the window that has the clipboard open (the asker, inside
// WM_RENDERFORMAT); 0 when it opened it without a window.
DWORD ProcessOfOpener() {
  DWORD process = 0;
  if (HWND opener = GetOpenClipboardWindow()) GetWindowThreadProcessId(opener, &process);
  return process;
}

}  // namespace

void NoteNewOffer(PasteState& paste) {
  if (paste.readerAsked) {
    paste.pastesSinceReader = 0;
  } else if (paste.pastesSinceReader < kReaderMemory) {
    ++paste.pastesSinceReader;
  }
  paste.readerAsked = false;
}

void WaitForOtherReaders(PasteState& paste, HWND owner, InputHandler handleInput) {
  if (paste.pastesSinceReader >= kReaderMemory) return;
  // The reader's request wakes the wait; its closing of the clipboard does not,
  // so that is looked for every few milliseconds.
  constexpr DWORD kLookEveryMs = 2;
  WaitServing(TickNow(), kReaderPatienceMs, kLookEveryMs, handleInput,
              [&] { return paste.readerAsked && ClipboardFree(owner); });
}

void WaitForPreviousPaste(PasteState& paste, InputHandler handleInput) {
  if (paste.unread && paste.waitForRead) {
    WaitServing(paste.sentAt, kReadPatienceMs, INFINITE, handleInput,
                [&] { return !paste.unread; });
  }
  paste.unread = false;
}

void NotePasteSent(PasteState& paste) {
  paste.unread = true;
  paste.sent = true;
  paste.sentAt = TickNow();
}

bool PastedWithin(const PasteState& paste, DWORD milliseconds) {
  return paste.sent && Within(paste.sentAt, milliseconds);
}

bool HandleClipboardMessage(PasteState& paste, HWND hwnd, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_RENDERFORMAT: {
      RenderOfferedText(paste.offer, static_cast<UINT>(wParam));
      // The application the Ctrl+V went to asks for the text: the paste is being
      // read. Another process's request does not tell that.
      const DWORD asker = ProcessOfOpener();
      if (asker && paste.targetProcess && asker != paste.targetProcess) {
        paste.readerAsked = true;
      } else {
        paste.unread = false;
      }
      return true;
    }
    case WM_RENDERALLFORMATS:
      RenderOfferedTextForGood(paste.offer, hwnd);
      paste.unread = false;
      return true;
    case WM_DESTROY:
      // The text stays on the clipboard after the window is gone; the system asks
      // with WM_RENDERALLFORMATS too, but not every system does on every way out.
      RenderOfferedTextForGood(paste.offer, hwnd);
      paste.unread = false;
      return false;
    case WM_DESTROYCLIPBOARD:
      // Emptied, by us or another program: nobody can ask for this text any more.
      DropOfferedText(paste.offer);
      paste.unread = false;
      return true;
    default:
      return false;
  }
}

}  // namespace vantrel

#include "desktop/paste_guard.h"

#include "desktop/clipboard.h"
#include "desktop/waiting.h"

namespace vantrel {
namespace {

// A press's waits serve the user's input and paint the windows too.
Serving WhileAPressWaits(InputHandler handleInput) { return Serving{handleInput, true}; }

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
  WaitServing(TickNow(), kReaderPatienceMs, kLookEveryMs, WhileAPressWaits(handleInput),
              [&] { return paste.readerAsked && ClipboardFree(owner); });
}

void WaitForPreviousPaste(PasteState& paste, InputHandler handleInput) {
  if (paste.unread && paste.waitForRead) {
    WaitServing(paste.sentAt, kReadPatienceMs, INFINITE, WhileAPressWaits(handleInput),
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

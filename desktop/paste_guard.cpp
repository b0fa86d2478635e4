#include "desktop/paste_guard.h"

#include "desktop/clipboard.h"
#include "desktop/waiting.h"

namespace vantrel {
namespace {

// Off only in a test that shows what the wait for the previous read prevents.
bool g_waitForReads = true;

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

HWND PasteState::WindowPressedIn(Tick pressedAt, HWND front) const {
  if (handling_ || (pressedIn_ && pressedAt < handledUntil_)) return pressedIn_;
  return front;
}

void PasteState::Begin(HWND pressedIn) {
  handling_ = true;
  pressedIn_ = pressedIn;
}

void PasteState::WaitForPreviousPaste(InputHandler handleInput) {
  if (unread_ && g_waitForReads) {
    WaitServing(sentAt_, kReadPatienceMs, INFINITE, WhileAPressWaits(handleInput),
                [this] { return !unread_; });
  }
  unread_ = false;
}

void PasteState::Offering(DWORD targetProcess) {
  targetProcess_ = targetProcess;
  if (readerAsked_) {
    pastesSinceReader_ = 0;
  } else if (pastesSinceReader_ < kReaderMemory) {
    ++pastesSinceReader_;
  }
  readerAsked_ = false;
}

void PasteState::WaitForOtherReaders(HWND owner, InputHandler handleInput) {
  if (pastesSinceReader_ >= kReaderMemory) return;
  // The reader's request wakes the wait; its closing of the clipboard does not,
  // so that is looked for every few milliseconds.
  constexpr DWORD kLookEveryMs = 2;
  WaitServing(TickNow(), kReaderPatienceMs, kLookEveryMs, WhileAPressWaits(handleInput),
              [&] { return readerAsked_ && ClipboardFree(owner); });
}

void PasteState::CtrlVSent() {
  unread_ = true;
  sent_ = true;
  sentAt_ = TickNow();
}

void PasteState::End() {
  handling_ = false;
  handledUntil_ = TickNow();
}

bool PasteState::PastedWithin(DWORD milliseconds) const {
  return sent_ && Within(sentAt_, milliseconds);
}

bool PasteState::HandleClipboardMessage(HWND hwnd, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_RENDERFORMAT: {
      RenderOfferedText(offer_, static_cast<UINT>(wParam));
      // The application the Ctrl+V went to asks for the text: the paste is being
      // read. Another process's request does not tell that.
      const DWORD asker = ProcessOfOpener();
      if (asker && targetProcess_ && asker != targetProcess_) {
        readerAsked_ = true;
      } else {
        unread_ = false;
      }
      return true;
    }
    case WM_RENDERALLFORMATS:
      RenderOfferedTextForGood(offer_, hwnd);
      unread_ = false;
      return true;
    case WM_DESTROY:
      // The text stays on the clipboard after the window is gone; the system asks
      // with WM_RENDERALLFORMATS too, but not every system does on every way out.
      RenderOfferedTextForGood(offer_, hwnd);
      unread_ = false;
      return false;
    case WM_DESTROYCLIPBOARD:
      // Emptied, by us or another program: nobody can ask for this text any more.
      DropOfferedText(offer_);
      unread_ = false;
      return true;
    default:
      return false;
  }
}

void WaitForReadsForTesting(bool wait) { g_waitForReads = wait; }
void ResetPasteGuardForTesting() { g_waitForReads = true; }

}  // namespace vantrel

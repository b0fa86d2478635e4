#include "desktop/paste_guard.h"

#include <utility>

#include "desktop/clipboard.h"
#include "desktop/waiting.h"
#include "desktop/window_ops.h"

namespace vantrel {
namespace {

// Whether the clipboard can be opened right now: nobody else holds it.
bool ClipboardFree(HWND owner) {
  if (!OpenClipboard(owner)) return false;
  CloseClipboard();
  return true;
}

DWORD ProcessOf(HWND window) {
  DWORD process = 0;
  if (window) GetWindowThreadProcessId(window, &process);
  return process;
}

}  // namespace

bool PasteState::Target::Asks(HWND opener, DWORD asker) const {
  return asker == process || asker == focusProcess || (window && IsChild(window, opener));
}

Serving PasteState::WhileWaiting(InputHandler handleInput) const {
  return Serving{handleInput, true, &count_, kMostWaiting};
}

bool PasteState::HasRoom(bool* heard) {
  if (count_ < kMostWaiting) return true;
  *heard = !refused_;
  refused_ = true;
  return false;
}

void PasteState::Queue(const Press& press) {
  waiting_[(first_ + count_) % kMostWaiting] = press;
  ++count_;
}

bool PasteState::TakeNext(Press* press) {
  if (handling_ || count_ == 0) return false;
  *press = waiting_[first_];
  refused_ = false;
  first_ = (first_ + 1) % kMostWaiting;
  --count_;
  return true;
}

bool PasteState::StartTimer() {
  if (ticking_ || (!count_ && !fastKeys_)) return false;
  return ticking_ = true;
}

bool PasteState::StopTimer() {
  if (!ticking_ || count_ || fastKeys_) return false;
  ticking_ = false;
  return true;
}

bool PasteState::WaitForPreviousPaste(HWND owner, InputHandler handleInput) {
  bool cut = false;
  if (unread_) {
    // A close posted meanwhile wakes no wait: it is looked for this often.
    constexpr DWORD kLookForCloseMs = 20;
    WaitServing(sentAt_, kReadPatienceMs, kLookForCloseMs, WhileWaiting(handleInput), [&] {
      if (!unread_) return true;
      cut = CloseOverdue(owner);
      return cut;
    });
  }
  unread_ = false;
  return !cut;
}

bool PasteState::CloseOverdue(HWND owner) {
  // Once seen, a close stays queued until it is taken, and that ends the
  // window. (Under Wine the look misses it now and then.)
  if (!closeSeen_) {
    if (!CloseQueued(owner)) return false;
    closeSeen_ = true;
    closeSeenAt_ = TickNow();
  }
  return !Within(closeSeenAt_, kCloseGraceMs);
}

bool PasteState::OfferText(HWND owner, HWND target, TextCopy text) {
  Target made{target, 0, 0};
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  if (const DWORD id = target ? GetWindowThreadProcessId(target, &made.process) : 0;
      id && GetGUIThreadInfo(id, &thread)) {
    made.focusProcess = ProcessOf(thread.hwndFocus);
  }
  // What readers did with the last paste counts from here on.
  if (readerAsked_) {
    pastesReaderKept_ = kReaderMemory;
  } else if (pastesReaderKept_ > 0) {
    --pastesReaderKept_;
  }
  readerAsked_ = false;
  // A request served while the clipboard is being opened is for the text
  // before; the new target counts only once its text is there.
  if (!OfferClipboardText(offer_, owner, std::move(text))) return false;
  target_ = made;
  offered_ = true;
  return true;
}

void PasteState::WaitForOtherReaders(HWND owner, InputHandler handleInput) {
  if (pastesReaderKept_ == 0) return;
  // The reader's request wakes the wait; its closing of the clipboard does not,
  // so that is looked for every few milliseconds.
  constexpr DWORD kLookEveryMs = 2;
  WaitServing(TickNow(), kReaderPatienceMs, kLookEveryMs, WhileWaiting(handleInput),
              [&] { return (readerAsked_ && ClipboardFree(owner)) || CloseOverdue(owner); });
}

void PasteState::CtrlVSent() {
  unread_ = true;
  sent_ = true;
  sentAt_ = TickNow();
}

void PasteState::End() { handling_ = false; }

bool PasteState::PastedWithin(DWORD milliseconds) const {
  return sent_ && Within(sentAt_, milliseconds);
}

bool PasteState::HoldFastKeys(Tick pressedAt, DWORD gapMs, DWORD lateMs) {
  if (fastKeys_ || (!PastedWithin(gapMs) && Within(pressedAt, lateMs))) return false;
  return fastKeys_ = true;
}

bool PasteState::ReleaseFastKeys(DWORD gapMs) {
  if (handling_ || !fastKeys_ || PastedWithin(gapMs)) return false;
  fastKeys_ = false;
  return true;
}

bool PasteState::HandleClipboardMessage(HWND hwnd, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_RENDERFORMAT: {
      RenderOfferedText(offer_, static_cast<UINT>(wParam));
      // The application the Ctrl+V went to asks for the text: the paste is being
      // read. Another process's request does not tell that. The asker is the
      // window that has the clipboard open; 0 when it opened it without one.
      const HWND opener = GetOpenClipboardWindow();
      const DWORD asker = ProcessOf(opener);
      if (!asker || target_.Asks(opener, asker)) {
        unread_ = false;
      } else if (offered_ && asker != GetCurrentProcessId()) {
        readerAsked_ = true;
      }
      return true;
    }
    case WM_RENDERALLFORMATS:
    case WM_DESTROY:
      // From here on no press runs: one would take the clipboard from the text
      // being handed over, inside the window's destruction.
      closing_ = true;
      count_ = 0;
      // The text stays on the clipboard after the window is gone; the system asks
      // with WM_RENDERALLFORMATS too, but not every system does on every way out.
      RenderOfferedTextForGood(offer_, hwnd);
      unread_ = false;
      return message == WM_RENDERALLFORMATS;
    case WM_DESTROYCLIPBOARD:
      // Emptied, by us or another program: nobody can ask for this text any more.
      DropOfferedText(offer_);
      unread_ = offered_ = false;
      return true;
    default:
      return false;
  }
}

}  // namespace vantrel

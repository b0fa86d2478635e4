#include "desktop/paste_guard.h"

#include <cstring>

namespace vantrel {
namespace {

// The block promised as CF_TEXT and not yet handed over; ours to free.
HGLOBAL g_offered = nullptr;
// A Ctrl+V went out and the application has not asked for its text yet.
bool g_unread = false;
DWORD g_sentAt = 0;  // GetTickCount() of that Ctrl+V

void DropOffer() {
  if (g_offered) GlobalFree(g_offered);
  g_offered = nullptr;
}

// Hands the promised block over; the clipboard is open (or being rendered into).
void Render() {
  if (!g_offered) return;
  if (SetClipboardData(CF_TEXT, g_offered)) {
    g_offered = nullptr;  // the clipboard owns it now
  } else {
    DropOffer();
  }
}

// Serves what other programs send (their requests for the text among them) and
// paints; posted messages, the next presses among them, stay where they are.
void ServeSentMessagesAndPaint(DWORD milliseconds) {
  const DWORD woke =
      MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_SENDMESSAGE | QS_PAINT);
  if (woke == WAIT_FAILED) {
    Sleep(milliseconds < kPasteOpenRetryMs ? milliseconds : kPasteOpenRetryMs);
    return;
  }
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
}

HGLOBAL MakeTextBlock(const char* text, std::size_t length) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, length + 1);
  if (!block) return nullptr;
  void* bytes = GlobalLock(block);
  if (!bytes) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(bytes, text, length + 1);
  GlobalUnlock(block);
  return block;
}

bool OpenWithRetry(HWND owner) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (OpenClipboard(owner)) return true;
    if (GetTickCount() - start >= kPasteOpenPatienceMs) return false;
    Sleep(kPasteOpenRetryMs);
  }
}

}  // namespace

void WaitForPreviousPaste() {
  while (g_unread) {
    const DWORD waited = GetTickCount() - g_sentAt;
    if (waited >= kReadPatienceMs) break;
    ServeSentMessagesAndPaint(kReadPatienceMs - waited);
  }
  g_unread = false;
}

bool OfferClipboardText(HWND owner, const char* text, std::size_t length) {
  // The block is made before the clipboard is opened: a failed allocation leaves
  // the clipboard's content alone, and nothing can fail once it is promised.
  HGLOBAL block = MakeTextBlock(text, length);
  if (!block) return false;
  if (!OpenWithRetry(owner)) {
    GlobalFree(block);
    return false;
  }
  // Emptying tells the previous owner (we may be it) with WM_DESTROYCLIPBOARD.
  EmptyClipboard();
  SetClipboardData(CF_TEXT, nullptr);
  const bool promised = GetClipboardOwner() == owner && IsClipboardFormatAvailable(CF_TEXT);
  CloseClipboard();
  if (!promised) {
    GlobalFree(block);
    return false;
  }
  g_offered = block;
  return true;
}

void NotePasteSent() {
  g_unread = true;
  g_sentAt = GetTickCount();
}

bool HandleClipboardMessage(HWND hwnd, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_RENDERFORMAT:
      // An application asks for the text: the clipboard is open on its behalf.
      if (wParam == CF_TEXT) Render();
      g_unread = false;
      return true;
    case WM_DESTROY:
      // The text stays on the clipboard after the window is gone.
      if (!g_offered) return false;
      [[fallthrough]];
    case WM_RENDERALLFORMATS:
      if (OpenClipboard(hwnd)) {
        if (GetClipboardOwner() == hwnd) Render();
        CloseClipboard();
      }
      DropOffer();
      g_unread = false;
      return message != WM_DESTROY;
    case WM_DESTROYCLIPBOARD:
      // Emptied, by us or another program: nobody can ask for this text any more.
      DropOffer();
      g_unread = false;
      return true;
    default:
      return false;
  }
}

void ResetPasteGuardForTesting() {
  g_offered = nullptr;
  g_unread = false;
  g_sentAt = 0;
}

}  // namespace vantrel

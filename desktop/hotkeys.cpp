#include "desktop/hotkeys.h"

#include "desktop/controls.h"
#include "desktop/timing.h"

namespace vantrel {
namespace {

// The service's process-wide state, five words.
std::int32_t g_registrationCount = 0;
// Identifiers handed out so far: they run from kFirstHotkeyId up to
// kFirstHotkeyId - 1 + g_identifierCounter.
std::uint32_t g_identifierCounter = 0;
HWND g_receiver = nullptr;
WNDPROC g_savedProc = nullptr;
// The window whose procedure was replaced: the saved one goes back onto it, and
// onto no other window.
HWND g_subclassed = nullptr;

// Whether an identifier is one this service handed out.
bool HandedOut(std::uint32_t id) {
  return id >= kFirstHotkeyId && id - kFirstHotkeyId < g_identifierCounter;
}

// The replacement window procedure: every WM_HOTKEY whose identifier this service
// handed out, or that of its Ctrl variant, becomes the hotkey notification to the
// receiver, and then goes on to the window's own procedure like every other
// message.
LRESULT CALLBACK HotkeyWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_HOTKEY) {
    const auto id = static_cast<std::uint32_t>(wParam);
    WPARAM notified = 0;
    if (HandedOut(id)) {
      notified = wParam;
    } else if (id >= kControlVariantOffset && HandedOut(id - kControlVariantOffset) &&
               g_identifierCounter <= kControlVariantOffset) {
      notified = id - kControlVariantOffset;
    }
    if (notified && !IsWindow(g_receiver)) {
      // The receiver is gone (another program had it destroyed): the press
      // cannot paste, and is heard.
      MessageBeep(MB_ICONWARNING);
    } else if (notified) {
      VANTREL_PASTE_BEGIN();
      SendMessageA(g_receiver, kFeedbackMessage, notified, 0);
      VANTREL_PASTE_END();
    }
  }
  return CallWindowProcA(g_savedProc, hwnd, message, wParam, lParam);
}

}  // namespace

UINT TranslateModifiers(std::int32_t code) {
  switch (code) {
    case 1:
      return MOD_CONTROL;
    case 2:
      return MOD_SHIFT;
    case 3:
      return MOD_CONTROL | MOD_SHIFT;
    case 4:
      return MOD_ALT;
    case 5:
      return MOD_CONTROL | MOD_ALT;
    case 6:
      return MOD_SHIFT | MOD_ALT;
    default:
      return static_cast<UINT>(code);
  }
}

std::int32_t RegisterHotkey(HWND window, HWND receiver, std::int32_t modifierCode,
                            std::uint32_t key) {
  g_receiver = receiver;
  const UINT modifiers = TranslateModifiers(modifierCode);
  if (!g_savedProc) {
    LONG_PTR previous =
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HotkeyWindowProc));
    g_savedProc = reinterpret_cast<WNDPROC>(previous);
    g_subclassed = previous ? window : nullptr;
  }
  ++g_registrationCount;
  ++g_identifierCounter;
  const int id = static_cast<int>(kFirstHotkeyId - 1 + g_identifierCounter);
  return RegisterHotKey(window, id, modifiers, key) ? id : 0;
}

bool RegisterControlVariant(HWND window, std::int32_t identifier, std::uint32_t key) {
  return RegisterHotKey(window, identifier + static_cast<int>(kControlVariantOffset), MOD_CONTROL,
                        key) != 0;
}

void UnregisterControlVariant(HWND window, std::int32_t identifier) {
  UnregisterHotKey(window, identifier + static_cast<int>(kControlVariantOffset));
}

bool UnregisterHotkey(HWND window, std::int32_t identifier) {
  bool ok = UnregisterHotKey(window, identifier) != 0;
  --g_registrationCount;
  if (g_savedProc && g_registrationCount == 0) {
    // Reports false when either the unregistration or the restoring failed.
    LONG_PTR replaced =
        SetWindowLongPtrA(g_subclassed, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_savedProc));
    ok = ok && replaced != 0;
    g_savedProc = nullptr;
    g_subclassed = nullptr;
  }
  return ok;
}

void ResetHotkeys() {
  g_registrationCount = 0;
  g_identifierCounter = 0;
  g_receiver = nullptr;
  g_savedProc = nullptr;
  g_subclassed = nullptr;
}

}  // namespace vantrel

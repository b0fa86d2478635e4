// System-wide hotkeys, each press reported to a receiver control.
//
// The first registration subclasses its window; the replacement procedure turns
// every WM_HOTKEY whose identifier this service handed out (or the Ctrl variant
// of one) into the hotkey notification (kFeedbackMessage, identifier, 0) sent to
// the receiver.
#pragma once

#include <cstdint>

#include "desktop/win32.h"

namespace vantrel {

inline constexpr std::uint32_t kFirstHotkeyId = 33001;
// A hotkey's Ctrl variant has the hotkey's identifier plus this.
inline constexpr std::uint32_t kControlVariantOffset = 0x1000;

// Modifier code: 1 Ctrl, 2 Shift, 4 Alt, as sums; 0, 7 and other values reach
// RegisterHotKey unchanged. Returns the identifier, or 0 when the system refused
// the key. Every call consumes an identifier, refused or not.
std::int32_t RegisterHotkey(HWND window, HWND receiver, std::int32_t modifierCode,
                            std::uint32_t key);
bool UnregisterHotkey(HWND window, std::int32_t identifier);
// A second way to one of the service's hotkeys, registered without modifiers:
// Ctrl+key, under identifier + kControlVariantOffset, reported to the receiver
// as the identifier itself. False when the system refused it (another program
// holds the combination).
bool RegisterControlVariant(HWND window, std::int32_t identifier, std::uint32_t key);
void UnregisterControlVariant(HWND window, std::int32_t identifier);
// The RegisterHotKey flags for a modifier code.
UINT TranslateModifiers(std::int32_t modifierCode);

// The service as a new process finds it: nothing registered, no identifier
// handed out.
void ResetHotkeys();

}  // namespace vantrel

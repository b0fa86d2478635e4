// Putting a text on the system clipboard.
#pragma once

#include <cstddef>

#include "desktop/win32.h"

namespace vantrel {

// Replaces the clipboard's content with the text as CF_TEXT, its bytes unchanged,
// and makes `owner` (a window of the program) the clipboard's owner; a window that
// no longer exists counts as none. True only when the clipboard took the block.
// Another program often holds the clipboard for a few milliseconds, so opening it
// is retried for a short while.
bool SetClipboardText(HWND owner, const char* text);
// text[length] must be the text's terminating zero.
bool SetClipboardText(HWND owner, const char* text, std::size_t length);

// How long opening the clipboard is retried: until kOpenPatienceMs have passed
// since the first try, with a pause of kRetryPauseMs (or the timer's tick, when
// that is longer) between tries.
inline constexpr DWORD kOpenPatienceMs = 100;
inline constexpr DWORD kRetryPauseMs = 10;

}  // namespace vantrel

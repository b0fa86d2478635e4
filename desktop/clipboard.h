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

// The same, as a promise (delayed rendering): the clipboard gets CF_TEXT without
// data, owned by `owner`, and the text's block is made now and kept until an
// application asks for it (RenderOfferedText) or the clipboard is emptied
// (DropOfferedText). True only when the block was made and the clipboard took
// the promise; the owner's window procedure must then answer WM_RENDERFORMAT,
// WM_RENDERALLFORMATS and WM_DESTROYCLIPBOARD.
bool OfferClipboardText(HWND owner, const char* text, std::size_t length);
// WM_RENDERFORMAT: hands the promised block over (the clipboard is open on the
// asking application's behalf). False when nothing was promised.
bool RenderOfferedText();
// WM_RENDERALLFORMATS, or the owner going away: the promised text goes onto the
// clipboard for good, so that it outlives the owner.
void RenderOfferedTextForGood(HWND owner);
// WM_DESTROYCLIPBOARD: the clipboard was emptied; the promised block is freed.
void DropOfferedText();

void ResetClipboardForTesting();

// How long opening the clipboard is retried: until kOpenPatienceMs have passed
// since the first try, with a pause of kRetryPauseMs (or the timer's tick, when
// that is longer) between tries.
inline constexpr DWORD kOpenPatienceMs = 100;
inline constexpr DWORD kRetryPauseMs = 10;

}  // namespace vantrel

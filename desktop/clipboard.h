// Putting a text on the system clipboard.
#pragma once

#include "desktop/paste_state.h"
#include "desktop/win32.h"
#include "desktop/window_ops.h"

namespace vantrel {

// Replaces the clipboard's content with the text, as a promise (delayed
// rendering): CF_UNICODETEXT and CF_TEXT without data, and CF_LOCALE, owned by
// `owner` (a window of the program; one that no longer exists counts as none),
// with the markers that ask clipboard history, the cloud clipboard and clipboard
// managers to leave it alone.
// The text is kept in `offer` (the owner's) until an application asks for a
// format (RenderOfferedText)
// or the clipboard is emptied (DropOfferedText), and each format is made only
// when it is asked for. True only when the clipboard took the promise; the
// owner's window procedure must then answer WM_RENDERFORMAT,
// WM_RENDERALLFORMATS and WM_DESTROYCLIPBOARD. Another program often holds the
// clipboard for a few milliseconds, so opening it is retried for a short while.
//
// CF_UNICODETEXT is the text as the box shows it. CF_TEXT is what the box's
// ANSI text has always been (GetWindowTextA's bytes: the system's ANSI code
// page, '?' for what it cannot hold). CF_LOCALE names a locale of that code
// page, so that a conversion of CF_TEXT starts from the right one whatever
// keyboard layout is active; there is none for ANSI code page 65001.
bool OfferClipboardText(Offer& offer, HWND owner, TextCopy text);
// WM_RENDERFORMAT: puts the format asked for on the clipboard (which is open on
// the asking application's behalf). False when it is no format of the offer.
bool RenderOfferedText(Offer& offer, UINT format);
// WM_RENDERALLFORMATS, or the owner going away: the formats not yet asked for go
// onto the clipboard for good, so that the text outlives the owner.
void RenderOfferedTextForGood(Offer& offer, HWND owner);
// WM_DESTROYCLIPBOARD: the clipboard was emptied; the offered text is freed.
void DropOfferedText(Offer& offer);

// How long opening the clipboard is retried: until kOpenPatienceMs have passed
// since the first try, with a pause of kRetryPauseMs (or the timer's tick, when
// that is longer) between tries. The pauses answer what other programs send
// (desktop/waiting.h): the program holding the clipboard may be a reader asking
// us for the text promised before, and a message it sends ends the pause.
inline constexpr DWORD kOpenPatienceMs = 100;
inline constexpr DWORD kRetryPauseMs = 10;

}  // namespace vantrel

// What the paste keeps from one press to the next. It belongs to the window that
// owns the clipboard's text: the form's registry entry holds it, so it is made
// with the window and goes with it, and a fresh window starts with a fresh one.
#pragma once

#include <cstddef>

#include "desktop/global_block.h"
#include "desktop/ticks.h"
#include "desktop/win32.h"

namespace vantrel {

// The text promised on the clipboard and not yet handed over in every format
// (desktop/clipboard.cpp).
struct Offer {
  GlobalBlock text;  // UTF-16 and its zero
  std::size_t length = 0;
  bool unicodeGiven = false;
  bool ansiGiven = false;
};

struct PasteState {
  Offer offer;
  // The wait for the application to read the previous paste
  // (desktop/paste_guard.cpp).
  bool unread = false;  // a Ctrl+V went out and its text has not been asked for
  bool sent = false;    // a Ctrl+V went out, at
  Tick sentAt = 0;      // the last one
  // On in the program; a test turns it off to show what the wait prevents.
  bool waitForRead = true;
  // The window the keys were pressed in and its process: only that process
  // reading the text counts as the paste read.
  HWND target = nullptr;
  DWORD targetProcess = 0;
  // Until when the previous press was being handled: a key that went down before
  // that was pressed in the same window as that one.
  Tick handledUntil = 0;
  // Another process (a clipboard manager, history) asked for this paste's text;
  // how many pastes ago one last did (desktop/paste_guard.cpp).
  bool readerAsked = false;
  unsigned pastesSinceReader = ~0u;
  // Ctrl+F1-F10 are registered as well, while presses come fast (app/slots.cpp).
  bool variantsHeld = false;
};

}  // namespace vantrel

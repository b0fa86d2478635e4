// The text a paste offers on the clipboard, kept by the paste's state
// (PasteState, desktop/paste_guard.h) and made into clipboard formats by
// desktop/clipboard.cpp.
#pragma once

#include <cstddef>

#include "desktop/global_block.h"
#include "desktop/win32.h"

namespace vantrel {

// The text promised on the clipboard and not yet handed over in every format
// (desktop/clipboard.cpp).
struct Offer {
  GlobalBlock text;  // UTF-16 and its zero
  std::size_t length = 0;
  bool unicodeGiven = false;
  bool ansiGiven = false;
  // The numbers of the formats that ask clipboard history and managers to leave
  // a paste alone (desktop/clipboard.cpp): a name registered once keeps its
  // number for the session, so they are asked for at the first paste only
  // (again where that failed), and kept when the text goes.
  UINT markers[3] = {};
};

}  // namespace vantrel

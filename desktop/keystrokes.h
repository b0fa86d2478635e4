// Synthesised key chords: every key goes down in order, then every key comes up
// in the same order, all in one go.
#pragma once

#include <cstdint>

#include "desktop/win32.h"

namespace vantrel {

// A key given as a virtual-key code (its low byte counts), as a text (its first
// character, looked up in the thread's keyboard layout), or left out.
class Key {
 public:
  Key() = default;                                           // left out
  Key(int code) : kind_(Kind::Code), code_(code) {}          // NOLINT
  Key(const char* text) : kind_(Kind::Text), text_(text) {}  // NOLINT
  // The virtual-key code; 0 for a key left out.
  BYTE Resolve() const;

 private:
  enum class Kind : std::uint8_t { Omitted, Code, Text };
  Kind kind_ = Kind::Omitted;
  int code_ = 0;
  const char* text_ = nullptr;
};

// Key 1 is always sent; a left-out key, or a key 2 or 3 whose code is 0, is not.
// Each event carries the key's scan code in the keyboard layout of the window in
// front, as the same key typed would.
// True when the system took every event (it takes none while, say, another
// desktop is in front).
bool SimulateKeys(Key key1, Key key2 = Key(), Key key3 = Key());

// Whether injected input reaches the window: Windows drops it, without telling
// the sender, into a window of a process of a higher integrity level (one run as
// administrator). True when that cannot be told.
bool InjectedInputReaches(HWND window);

// Whether the user's keys can come between the events of one SendInput call.
// Windows keeps them together; Wine puts them into the input stream one at a
// time.
bool InjectedEventsMayInterleave();

}  // namespace vantrel

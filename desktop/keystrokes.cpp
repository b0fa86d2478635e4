#include "desktop/keystrokes.h"

namespace vantrel {

BYTE Key::Resolve() const {
  switch (kind_) {
    case Kind::Text: {
      // Only the virtual key counts: the shift state the layout asks for is dropped.
      const SHORT scan = VkKeyScanExA(text_ ? text_[0] : '\0', GetKeyboardLayout(0));
      return static_cast<BYTE>(scan & 0xFF);
    }
    case Kind::Code:
      return static_cast<BYTE>(code_ & 0xFF);
    case Kind::Omitted:
      break;
  }
  return 0;
}

void SimulateKeys(Key key1, Key key2, Key key3) {
  const BYTE codes[3] = {key1.Resolve(), key2.Resolve(), key3.Resolve()};
  // One SendInput call: the system puts the events into the input stream without
  // anything between them. Sent one by one, a key the user pressed meanwhile
  // would arrive with our Ctrl held down: a function key would then be no hotkey
  // (the press lost) and any other key a Ctrl shortcut in the application.
  INPUT events[6] = {};
  UINT count = 0;
  constexpr DWORD kPhases[2] = {0, KEYEVENTF_KEYUP};
  for (const DWORD flags : kPhases) {
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && codes[i] == 0) continue;
      events[count].type = INPUT_KEYBOARD;
      events[count].ki.wVk = codes[i];
      events[count].ki.dwFlags = flags;
      ++count;
    }
  }
  SendInput(count, events, static_cast<int>(sizeof(INPUT)));
}

}  // namespace vantrel

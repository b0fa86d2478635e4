// The keyboard of the simulated desktop: key state, hotkeys, key messages, the
// US layout's characters, and injected input.
//
// Key state
// - GetAsyncKeyState is the keyboard as it is now; GetKeyState is the state
//   as of the input message the thread took last. Left and right Shift, Ctrl
//   and Alt also set the generic key; each press toggles the low bit.
//
// Hotkeys
// - RegisterHotKey fails when any hotkey already holds the combination
//   (ERROR_HOTKEY_ALREADY_REGISTERED; Desktop::holdHotkey gives one to another
//   program) and for another thread's window (ERROR_WINDOW_OF_OTHER_THREAD).
//   With MOD_NOREPEAT a key held down does not fire again. UnregisterHotKey
//   takes the older of two registrations of the same window and id.
// - A registered combination becomes WM_HOTKEY (wParam the id, lParam the
//   MOD_ flags and the key), posted to the registering window, and the key
//   goes nowhere else; one another program holds is taken by it.
//
// The input queue (the paste relies on it)
// - Keys go to the foreground thread as WM_KEYDOWN/WM_KEYUP for the focus
//   window (WM_SYSKEY* with Alt but not Ctrl, for F10, or with no focus),
//   with the repeat count, scan code, extended-key, context and transition
//   bits in lParam. A key the user presses carries the scan code of its key in
//   the layout of the thread in front (US, or US-Dvorak: each thread has one);
//   an injected key the scan code and extended flag its sender gave, 0 when
//   none. MapVirtualKeyExW gives a layout's scan codes. They are queued as
//   input, which GetMessageA serves after posted messages
//   (sim/message_loop.cpp).
// - Keys for another program's window are its own. That program reads the
//   clipboard when its thread gets to the V of a Ctrl+V, not when the key is
//   sent: Desktop::otherProgramReadsAfter later, and only while the program
//   waits (in GetMessage or MsgWaitForMultipleObjects) or has gone idle. An
//   application hosted in another program's frame reads through its own
//   window. It opens the
//   clipboard once, as the system's edit control does, and pastes nothing when
//   it is busy. Its request for a promised text is a message sent to the
//   owner's thread (sim/clipboard.cpp).
// - MsgWaitForMultipleObjects without handles returns WAIT_OBJECT_0 when key
//   or mouse input asked for by the wake mask is waiting (here any in the
//   queue; Windows counts only what came since the queue was last looked at),
//   a hotkey's WM_HOTKEY with QS_HOTKEY (as on Windows, only one that came
//   since the queue was last looked at: one left queued does not wake it
//   again), or when the other program's request comes, else WAIT_TIMEOUT once
//   the time is up on the clock. Waiting on handles, or for ever, stops the test.
//
// Injected input, and Wine's interleaving switch
// - SendInput puts its events into the input stream one after another, not
//   interspersed with other input; keybd_event puts one. Both are written down
//   (Desktop::injected). A KEYEVENTF_UNICODE event is a VK_PACKET key for the
//   focus window carrying one UTF-16 unit, which TranslateMessage makes into
//   its character (sim/message_loop.cpp). Mouse input is not modelled, nor
//   UIPI, which would block input silently (Wine has no integrity levels).
// - Wine puts the events of one SendInput call in one at a time, so a key the
//   user presses meanwhile can land between them: a function key between Ctrl
//   down and Ctrl up arrives as Ctrl+Fn. Desktop::pressBetweenNextInjectedEvents
//   is that switch: the key comes after the first event of the next call.
//
// Documented in: lmc nf-winuser-getkeystate, nf-winuser-getasynckeystate,
// nf-winuser-registerhotkey, inputdev/wm-hotkey, inputdev/wm-keydown,
// nf-winuser-sendinput, nf-winuser-keybd_event,
// nf-winuser-msgwaitformultipleobjects, nf-winuser-getmessage (the order of
// input and posted messages).
#include <cstring>
#include <utility>

#include "sim/machine.h"

namespace sim::detail {
namespace {

struct OemKey {
  BYTE vk;
  char normal;
  char shifted;
  int control;  // the control character Ctrl makes, or -1
};

constexpr OemKey kOemKeys[] = {
    {VK_OEM_1, ';', ':', -1},       {VK_OEM_PLUS, '=', '+', -1},   {VK_OEM_COMMA, ',', '<', -1},
    {VK_OEM_MINUS, '-', '_', 0x1F}, {VK_OEM_PERIOD, '.', '>', -1}, {VK_OEM_2, '/', '?', -1},
    {VK_OEM_3, '`', '~', -1},       {VK_OEM_4, '[', '{', 0x1B},    {VK_OEM_5, '\\', '|', 0x1C},
    {VK_OEM_6, ']', '}', 0x1D},     {VK_OEM_7, '\'', '"', -1},
};

constexpr char kShiftedDigits[] = ")!@#$%^&*(";

bool down(const std::array<BYTE, 256>& keys, int vk) {
  return (keys[static_cast<std::size_t>(vk)] & 0x80) != 0;
}

// Scan codes of set 1 for the keys of a US keyboard.
struct ScanCode {
  BYTE vk;
  BYTE scan;
};
constexpr ScanCode kScanCodes[] = {
    {VK_ESCAPE, 0x01},    {'1', 0x02},           {'2', 0x03},        {'3', 0x04},
    {'4', 0x05},          {'5', 0x06},           {'6', 0x07},        {'7', 0x08},
    {'8', 0x09},          {'9', 0x0A},           {'0', 0x0B},        {VK_OEM_MINUS, 0x0C},
    {VK_OEM_PLUS, 0x0D},  {VK_BACK, 0x0E},       {VK_TAB, 0x0F},     {'Q', 0x10},
    {'W', 0x11},          {'E', 0x12},           {'R', 0x13},        {'T', 0x14},
    {'Y', 0x15},          {'U', 0x16},           {'I', 0x17},        {'O', 0x18},
    {'P', 0x19},          {VK_OEM_4, 0x1A},      {VK_OEM_6, 0x1B},   {VK_RETURN, 0x1C},
    {VK_CONTROL, 0x1D},   {VK_LCONTROL, 0x1D},   {'A', 0x1E},        {'S', 0x1F},
    {'D', 0x20},          {'F', 0x21},           {'G', 0x22},        {'H', 0x23},
    {'J', 0x24},          {'K', 0x25},           {'L', 0x26},        {VK_OEM_1, 0x27},
    {VK_OEM_7, 0x28},     {VK_OEM_3, 0x29},      {VK_SHIFT, 0x2A},   {VK_LSHIFT, 0x2A},
    {VK_OEM_5, 0x2B},     {'Z', 0x2C},           {'X', 0x2D},        {'C', 0x2E},
    {'V', 0x2F},          {'B', 0x30},           {'N', 0x31},        {'M', 0x32},
    {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},   {VK_RSHIFT, 0x36},
    {VK_MULTIPLY, 0x37},  {VK_MENU, 0x38},       {VK_LMENU, 0x38},   {VK_SPACE, 0x39},
    {VK_CAPITAL, 0x3A},   {VK_F1, 0x3B},         {VK_F2, 0x3C},      {VK_F3, 0x3D},
    {VK_F4, 0x3E},        {VK_F5, 0x3F},         {VK_F6, 0x40},      {VK_F7, 0x41},
    {VK_F8, 0x42},        {VK_F9, 0x43},         {VK_F10, 0x44},     {VK_NUMLOCK, 0x45},
    {VK_SCROLL, 0x46},    {VK_NUMPAD7, 0x47},    {VK_NUMPAD8, 0x48}, {VK_NUMPAD9, 0x49},
    {VK_SUBTRACT, 0x4A},  {VK_NUMPAD4, 0x4B},    {VK_NUMPAD5, 0x4C}, {VK_NUMPAD6, 0x4D},
    {VK_ADD, 0x4E},       {VK_NUMPAD1, 0x4F},    {VK_NUMPAD2, 0x50}, {VK_NUMPAD3, 0x51},
    {VK_NUMPAD0, 0x52},   {VK_DECIMAL, 0x53},    {VK_F11, 0x57},     {VK_F12, 0x58},
};

// US-Dvorak puts these virtual keys on other keys than US does; every other key
// is where it is on US.
constexpr ScanCode kDvorakScanCodes[] = {
    {VK_OEM_4, 0x0C},      {VK_OEM_6, 0x0D},    {VK_OEM_7, 0x10}, {VK_OEM_COMMA, 0x11},
    {VK_OEM_PERIOD, 0x12}, {'P', 0x13},         {'Y', 0x14},      {'F', 0x15},
    {'G', 0x16},           {'C', 0x17},         {'R', 0x18},      {'L', 0x19},
    {VK_OEM_2, 0x1A},      {VK_OEM_PLUS, 0x1B}, {'A', 0x1E},      {'O', 0x1F},
    {'E', 0x20},           {'U', 0x21},         {'I', 0x22},      {'D', 0x23},
    {'H', 0x24},           {'T', 0x25},         {'N', 0x26},      {'S', 0x27},
    {VK_OEM_MINUS, 0x28},  {VK_OEM_1, 0x2C},    {'Q', 0x2D},      {'J', 0x2E},
    {'K', 0x2F},           {'X', 0x30},         {'B', 0x31},      {'M', 0x32},
    {'W', 0x33},           {'V', 0x34},         {'Z', 0x35},
};

// Keys whose scan code comes with the 0xE0 prefix, on every layout.
constexpr ScanCode kExtendedScanCodes[] = {
    {VK_RCONTROL, 0x1D}, {VK_RMENU, 0x38}, {VK_DIVIDE, 0x35}, {VK_HOME, 0x47},
    {VK_UP, 0x48},       {VK_PRIOR, 0x49}, {VK_LEFT, 0x4B},   {VK_RIGHT, 0x4D},
    {VK_END, 0x4F},      {VK_DOWN, 0x50},  {VK_NEXT, 0x51},   {VK_INSERT, 0x52},
    {VK_DELETE, 0x53},   {VK_LWIN, 0x5B},  {VK_RWIN, 0x5C},   {VK_APPS, 0x5D},
};

// The handle GetKeyboardLayout gives for a layout: the language in the low word,
// the layout's device in the high word (the language again for a plain layout).
HKL handleOf(KeyboardLayout layout) {
  const LANGID language = g->options.keyboardLanguage;
  const WORD device = layout == KeyboardLayout::UsDvorak ? 0xF002 : language;
  return reinterpret_cast<HKL>(static_cast<std::uintptr_t>(MAKELONG(language, device)));
}

std::optional<KeyboardLayout> layoutOf(HKL handle) {
  for (const KeyboardLayout layout : {KeyboardLayout::Us, KeyboardLayout::UsDvorak}) {
    if (handleOf(layout) == handle) return layout;
  }
  return std::nullopt;
}

// Left and right modifier keys report as the generic key.
BYTE generic(BYTE vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

BYTE leftOf(BYTE vk) {
  switch (vk) {
    case VK_SHIFT:
      return VK_LSHIFT;
    case VK_CONTROL:
      return VK_LCONTROL;
    case VK_MENU:
      return VK_LMENU;
    default:
      return 0;
  }
}

void setKey(std::array<BYTE, 256>& keys, BYTE vk, bool isDown) {
  BYTE& k = keys[vk];
  if (isDown) {
    if (!(k & 0x80)) k ^= 0x01;  // each press toggles
    k |= 0x80;
  } else {
    k &= static_cast<BYTE>(~0x80);
  }
}

void updatePhysical(BYTE vk, bool up) {
  auto& keys = g->physical;
  const BYTE gen = generic(vk);
  if (gen != vk) {
    setKey(keys, vk, !up);
    const BYTE l = leftOf(gen);
    const BYTE r = static_cast<BYTE>(l + 1);
    setKey(keys, gen, down(keys, l) || down(keys, r));
  } else if (const BYTE l = leftOf(vk)) {
    setKey(keys, vk, !up);
    setKey(keys, l, !up);
    if (up) setKey(keys, static_cast<BYTE>(l + 1), false);
  } else {
    setKey(keys, vk, !up);
  }
}

}  // namespace

UINT currentModifiers(const std::array<BYTE, 256>& keys) {
  UINT mods = 0;
  if (down(keys, VK_MENU)) mods |= MOD_ALT;
  if (down(keys, VK_CONTROL)) mods |= MOD_CONTROL;
  if (down(keys, VK_SHIFT)) mods |= MOD_SHIFT;
  if (down(keys, VK_LWIN) || down(keys, VK_RWIN)) mods |= MOD_WIN;
  return mods;
}

UINT scanCodeOf(UINT vk, KeyboardLayout layout) {
  if (layout == KeyboardLayout::UsDvorak) {
    for (const ScanCode& s : kDvorakScanCodes) {
      if (s.vk == vk) return s.scan;
    }
  }
  for (const ScanCode& s : kScanCodes) {
    if (s.vk == vk) return s.scan;
  }
  for (const ScanCode& s : kExtendedScanCodes) {
    if (s.vk == vk) return 0xE000u | s.scan;
  }
  return 0;
}

KeyboardLayout layoutOfProcess(DWORD process) {
  const Machine& m = *g;
  const auto it = m.threadLayouts.find(process);
  return it != m.threadLayouts.end() ? it->second : m.options.keyboardLayout;
}

int charFor(BYTE vk, const std::array<BYTE, 256>& keys) {
  const bool shift = down(keys, VK_SHIFT);
  const bool ctrl = down(keys, VK_CONTROL);
  const bool alt = down(keys, VK_MENU);
  const bool caps = (keys[VK_CAPITAL] & 0x01) != 0;
  if (ctrl && alt) return -1;  // no AltGr characters on a US layout
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return vk - 'A' + 1;
    return (shift != caps) ? vk : vk + ('a' - 'A');
  }
  if (vk >= '0' && vk <= '9') {
    if (ctrl) return -1;
    return shift ? kShiftedDigits[vk - '0'] : vk;
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return '0' + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_SPACE:
      return ' ';
    case VK_RETURN:
      return ctrl ? '\n' : '\r';
    case VK_TAB:
      return ctrl ? -1 : '\t';
    case VK_ESCAPE:
      return 0x1B;
    case VK_BACK:
      return ctrl ? 0x7F : 0x08;
    case VK_MULTIPLY:
      return '*';
    case VK_ADD:
      return '+';
    case VK_SUBTRACT:
      return '-';
    case VK_DECIMAL:
      return '.';
    case VK_DIVIDE:
      return '/';
    default:
      break;
  }
  for (const OemKey& k : kOemKeys) {
    if (k.vk == vk) {
      if (ctrl) return k.control;
      return static_cast<unsigned char>(shift ? k.shifted : k.normal);
    }
  }
  return -1;
}

SHORT vkScan(unsigned char ch) {
  if (ch >= 'a' && ch <= 'z') return static_cast<SHORT>(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') return static_cast<SHORT>(0x100 | ch);
  if (ch >= '0' && ch <= '9') return static_cast<SHORT>(ch);
  for (int d = 0; d < 10; ++d) {
    if (static_cast<unsigned char>(kShiftedDigits[d]) == ch)
      return static_cast<SHORT>(0x100 | ('0' + d));
  }
  for (const OemKey& k : kOemKeys) {
    if (static_cast<unsigned char>(k.normal) == ch) return k.vk;
    if (static_cast<unsigned char>(k.shifted) == ch) return static_cast<SHORT>(0x100 | k.vk);
  }
  switch (ch) {
    case ' ':
      return VK_SPACE;
    case '\r':
      return VK_RETURN;
    case '\n':
      return 0x200 | VK_RETURN;
    case '\t':
      return VK_TAB;
    case 0x08:
      return VK_BACK;
    case 0x1B:
      return VK_ESCAPE;
    case 0x7F:
      return 0x200 | VK_BACK;
    default:
      break;
  }
  if (ch >= 1 && ch <= 26) return static_cast<SHORT>(0x200 | (ch - 1 + 'A'));
  return -1;
}

void keyEvent(BYTE vk, bool up, std::optional<KeyEventScan> injected) {
  Machine& m = *g;
  const BYTE gen = generic(vk);
  const bool wasDown = down(m.physical, gen);
  const auto before = m.physical;
  updatePhysical(vk, up);
  if (!up) {
    UINT mods = currentModifiers(m.physical);
    if (gen == VK_SHIFT) mods &= ~static_cast<UINT>(MOD_SHIFT);
    if (gen == VK_CONTROL) mods &= ~static_cast<UINT>(MOD_CONTROL);
    if (gen == VK_MENU) mods &= ~static_cast<UINT>(MOD_ALT);
    if (gen == VK_LWIN || gen == VK_RWIN) mods &= ~static_cast<UINT>(MOD_WIN);
    for (const Hotkey& k : m.hotkeys) {
      if ((k.modifiers & ~static_cast<UINT>(MOD_NOREPEAT)) != mods || k.vk != gen) continue;
      if (wasDown && (k.modifiers & MOD_NOREPEAT)) return;  // held down: no repeat
      if (k.otherProgram) {
        m.otherProgramHotkeys.push_back(InjectedKey{gen, mods});
        m.otherProgramKeys.push_back(InjectedKey{gen, 0});
        return;
      }
      // The hotkey's own key does not count as pressed for the program.
      auto keys = m.physical;
      keys[gen] = before[gen];
      Posted p;
      p.msg = MSG{k.hwnd,
                  WM_HOTKEY,
                  static_cast<WPARAM>(k.id),
                  MAKELPARAM(mods, gen),
                  static_cast<DWORD>(m.clock),
                  POINT{0, 0}};
      p.input = true;
      p.keys = keys;
      m.queue.push_back(p);
      m.hotkeyCame = true;
      return;
    }
  }
  Window* fg = live(m.foreground);
  if (!fg) return;
  // A key the user presses is a key of the keyboard: its scan code is the one the
  // layout in front gives its virtual key.
  KeyEventScan scan;
  if (injected) {
    scan = *injected;
  } else {
    const UINT code = scanCodeOf(vk, layoutOfProcess(fg->process));
    scan = KeyEventScan{static_cast<WORD>(code & 0xFF), (code & 0xFF00) != 0};
  }
  if (!fg->ours) {
    DWORD flags = up ? static_cast<DWORD>(KEYEVENTF_KEYUP) : 0u;
    if (scan.extended) flags |= KEYEVENTF_EXTENDEDKEY;
    m.otherProgramKeys.push_back(InjectedKey{vk, flags, static_cast<WORD>(scan.code & 0xFF)});
    // Its thread reads the clipboard when it gets to the V, not when the key is sent.
    if (!up && gen == 'V' && down(m.physical, VK_CONTROL) && !down(m.physical, VK_MENU)) {
      m.otherPastesDue.push_back(m.clock + m.otherReadDelay);
    }
    return;
  }
  const bool alt = down(m.physical, VK_MENU) || (up && gen == VK_MENU);
  const bool ctrl = down(m.physical, VK_CONTROL);
  HWND target = live(m.focus) ? m.focus : fg->handle;
  bool sys = (alt && !ctrl) || gen == VK_F10 || !live(m.focus);
  UINT message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
  LPARAM lParam = 1 | (static_cast<LPARAM>(scan.code & 0xFF) << 16);
  if (scan.extended) lParam |= static_cast<LPARAM>(1) << 24;
  if (alt && !ctrl) lParam |= static_cast<LPARAM>(1) << 29;
  if (up || wasDown) lParam |= static_cast<LPARAM>(1) << 30;
  if (up) lParam |= static_cast<LPARAM>(1) << 31;
  postInput(target, message, gen, lParam, m.physical);
}

void unicodeKeyEvent(char16_t unit, bool up) {
  Machine& m = *g;
  Window* fg = live(m.foreground);
  if (!fg) return;
  if (!fg->ours) {
    m.otherProgramKeys.push_back(
        InjectedKey{VK_PACKET, up ? static_cast<DWORD>(KEYEVENTF_KEYUP) : 0u});
    return;
  }
  const bool alt = down(m.physical, VK_MENU);
  const bool ctrl = down(m.physical, VK_CONTROL);
  HWND target = live(m.focus) ? m.focus : fg->handle;
  const bool sys = (alt && !ctrl) || !live(m.focus);
  const UINT message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
  // The packet has no scan code of its own.
  LPARAM lParam = 1;
  if (up) lParam |= (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31);
  postInput(target, message, VK_PACKET, lParam, m.physical, unit);
}

namespace {

// Another program's window opens the clipboard for one read and closes it again;
// meanwhile GetOpenClipboardWindow names it, as the owner sees when it is asked
// to render.
template <typename Read>
void readAs(HWND window, Read read) {
  Machine& m = *g;
  m.clipOpener = Machine::Opener::Other;
  m.clipOpenWindow = window;
  m.clipOtherReleaseAt = -1;
  read();
  m.clipOpener = Machine::Opener::None;
  m.clipOpenWindow = nullptr;
}

// The window of the other program in front, which the keys go to.
HWND frontOtherWindow() {
  Machine& m = *g;
  if (Window* w = live(m.foreground); w && !w->ours) {
    // A frame's hosted application has the focus, and reads through its own window.
    if (live(w->hostedFocus)) return w->hostedFocus;
    return w->handle;
  }
  for (HWND h : m.zOrder) {
    if (Window* w = live(h); w && !w->ours) return h;
  }
  return nullptr;
}

// The clipboard manager reads what is there now (unless it honours a marker
// there); a lagging one keeps the clipboard open a while after its read.
void managerReads() {
  Machine& m = *g;
  if (m.managerHonours && markedPrivate()) {
    m.managerReads.emplace_back(std::nullopt);
    return;
  }
  if (!m.managerWindow || !live(m.managerWindow)) {
    m.managerWindow = newOtherProgramWindow("ClipboardManager").handle;  // hidden
  }
  std::optional<std::string> text;
  readAs(m.managerWindow, [&] {
    const Block* b = blockOf(static_cast<HGLOBAL>(clipboardData(CF_UNICODETEXT)));
    if (b && !b->freed) text = utf8(unicodeOf(*b));
  });
  m.managerReads.push_back(std::move(text));
  if (m.managerHoldMs > 0) {
    m.clipOpener = Machine::Opener::Other;
    m.clipOpenWindow = m.managerWindow;
    m.clipOtherReleaseAt = static_cast<long long>(m.clock + m.managerHoldMs);
  }
}

bool clipboardBusy() { return g->clipOpener == Machine::Opener::Program || otherHoldsClipboard(); }

// The clipboard manager looks at what changed, once, as soon as it can.
void managerRuns() {
  Machine& m = *g;
  if (!m.managerRuns || !m.managerDue || clipboardBusy()) return;  // busy: next time
  m.managerDue = false;
  managerReads();
}

// A lagging manager gets to the change now; it tries again a millisecond
// later while the clipboard is busy.
void lateManagerLooks() {
  Machine& m = *g;
  if (clipboardBusy()) {
    m.otherSteps.emplace(m.clock + 1, &lateManagerLooks);
    return;
  }
  m.managerLookComing = false;
  managerReads();
}

}  // namespace

void clipboardChanged() {
  Machine& m = *g;
  if (!m.managerRuns) return;
  if (m.managerLagMs == 0) {
    m.managerDue = true;
  } else if (!std::exchange(m.managerLookComing, true)) {
    // Changes that come before it gets there are read as one, the last.
    m.otherSteps.emplace(m.clock + m.managerLagMs, &lateManagerLooks);
  }
}

void holdingReaderAsks(HWND window) {
  Machine& m = *g;
  std::optional<std::string> text;
  readAs(window, [&] {
    const Block* b = blockOf(static_cast<HGLOBAL>(clipboardData(CF_UNICODETEXT)));
    if (b && !b->freed) text = utf8(unicodeOf(*b));
  });
  m.holdingReaderReads.push_back(std::move(text));
}

void otherProgramRuns() {
  Machine& m = *g;
  managerRuns();
  while (!m.otherPastesDue.empty() && m.otherPastesDue.front() <= m.clock) {
    m.otherPastesDue.pop_front();
    // One try, as the system's edit control makes: busy means nothing is pasted.
    if (m.clipOpener == Machine::Opener::Program || otherHoldsClipboard()) {
      m.otherProgramPastes.emplace_back(std::nullopt);
      continue;
    }
    // A promised text is rendered by its owner now, as the reader asks for it.
    const Block* b = nullptr;
    readAs(frontOtherWindow(),
           [&] { b = blockOf(static_cast<HGLOBAL>(clipboardData(m.otherReadFormat))); });
    // A long run that only measures keeps no record of what was pasted.
    if (!m.logging) continue;
    std::optional<std::string> text;
    if (b && !b->freed) {
      text = m.otherReadFormat == CF_UNICODETEXT
                 ? utf8(unicodeOf(*b))
                 : std::string(b->data.get(), strnlen(b->data.get(), b->size));
    }
    m.otherProgramPastes.push_back(std::move(text));
  }
}

}  // namespace sim::detail

// ===========================================================================
// The Win32 face

using namespace sim::detail;
using sim::KeyboardLayout;

SHORT WINAPI GetKeyState(int vk) {
  log("GetKeyState", {vk});
  const Machine& m = M();
  if (vk < 0 || vk > 255) return 0;
  const BYTE k = m.threadKeys[static_cast<std::size_t>(vk)];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vk) {
  log("GetAsyncKeyState", {vk});
  const Machine& m = M();
  if (vk < 0 || vk > 255) return 0;
  return (m.physical[static_cast<std::size_t>(vk)] & 0x80) ? static_cast<SHORT>(0x8000) : 0;
}

void WINAPI keybd_event(BYTE vk, BYTE scan, DWORD flags, ULONG_PTR extraInfo) {
  log("keybd_event", {vk, scan, static_cast<intptr_t>(flags), static_cast<intptr_t>(extraInfo)});
  Machine& m = M();
  m.injected.push_back(sim::InjectedKey{vk, flags, scan});
  if (flags & KEYEVENTF_UNICODE) {
    unicodeKeyEvent(scan, (flags & KEYEVENTF_KEYUP) != 0);
    return;
  }
  if (vk == 0) return;
  keyEvent(vk, (flags & KEYEVENTF_KEYUP) != 0,
           KeyEventScan{scan, (flags & KEYEVENTF_EXTENDEDKEY) != 0});
}

UINT WINAPI SendInput(UINT count, LPINPUT inputs, int size) {
  log("SendInput", {static_cast<intptr_t>(count), H(inputs), size});
  Machine& m = M();
  if (!inputs || size != static_cast<int>(sizeof(INPUT))) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return 0;
  }
  if (std::exchange(m.blockSendInput, false)) {
    m.lastError = ERROR_ACCESS_DENIED;
    return 0;
  }
  // A window of a higher integrity level than the program's takes none of it,
  // and nobody is told.
  const Window* front = live(m.foreground);
  const bool dropped = front && front->integrity > SECURITY_MANDATORY_MEDIUM_RID;
  // The events go into the input stream together: nothing else comes between them,
  // unless a test lets the user's keys in after the first, as Wine does.
  for (UINT i = 0; i < count; ++i) {
    if (inputs[i].type != INPUT_KEYBOARD) fail("SendInput: only keyboard input is modelled");
    const KEYBDINPUT& k = inputs[i].ki;
    m.injected.push_back(sim::InjectedKey{static_cast<BYTE>(k.wVk), k.dwFlags, k.wScan});
    if (dropped) continue;
    if (k.dwFlags & KEYEVENTF_UNICODE) {
      unicodeKeyEvent(static_cast<char16_t>(k.wScan), (k.dwFlags & KEYEVENTF_KEYUP) != 0);
    } else if (k.wVk != 0) {
      keyEvent(static_cast<BYTE>(k.wVk), (k.dwFlags & KEYEVENTF_KEYUP) != 0,
               KeyEventScan{k.wScan, (k.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0});
    } else {
      continue;
    }
    for (const BYTE vk : std::exchange(m.keysBetweenInjected, {})) {
      keyEvent(vk, false);
      keyEvent(vk, true);
    }
  }
  return count;
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                       DWORD milliseconds, DWORD wakeMask) {
  log("MsgWaitForMultipleObjects",
      {static_cast<intptr_t>(count), H(handles), waitAll, static_cast<intptr_t>(milliseconds),
       static_cast<intptr_t>(wakeMask)});
  Machine& m = M();
  if (count != 0) fail("MsgWaitForMultipleObjects: waiting on handles is not modelled");
  if (milliseconds == INFINITE) fail("the program would wait forever in MsgWaitForMultipleObjects");
  // The other program's thread runs meanwhile. When it gets to a Ctrl+V, its
  // request for promised clipboard data is a message sent to this thread: the
  // wait ends then (the request is served here at once, as a direct call).
  const Clock end = m.clock + milliseconds;
  // Keyboard or mouse input for this thread wakes it at once (here: whatever is
  // queued; Windows counts only what came since the queue was last looked at).
  if (wakeMask & (QS_KEY | QS_MOUSE)) {
    for (const Posted& p : m.queue) {
      const UINT msg = p.msg.message;
      if ((msg >= WM_KEYFIRST && msg <= WM_KEYLAST) ||
          (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST)) {
        return WAIT_OBJECT_0;
      }
    }
  }
  // So does a hotkey's WM_HOTKEY that came since the queue was looked at, when
  // asked for.
  if ((wakeMask & QS_HOTKEY) && m.hotkeyCame) return WAIT_OBJECT_0;
  // A clipboard manager asks at once for what changed: its request is a message
  // sent to this thread too.
  if (m.managerRuns && m.managerDue) {
    otherProgramRuns();
    if (!m.managerDue) return WAIT_OBJECT_0;
  }
  // A posted message and a timer that falls due, when asked for (the rule:
  // sim/message_loop.cpp).
  if ((wakeMask & QS_POSTMESSAGE) && postedWaiting()) return WAIT_OBJECT_0;
  const std::optional<Clock> timer = (wakeMask & QS_TIMER) ? nextTimerDue() : std::nullopt;
  if (timer && *timer <= m.clock) return WAIT_OBJECT_0;
  // What the user (Desktop::whileProgramWaits) and other programs do meanwhile
  // happens at its time, in time order, as in GetMessage (sim/message_loop.cpp).
  const std::optional<Clock> due = nextScheduled();
  if (timer && *timer <= end && (!due || *timer < *due)) {
    m.clock = *timer;
    return WAIT_OBJECT_0;
  }
  if (due && *due <= end) {
    if (*due > m.clock) m.clock = *due;
    runDue();
    return WAIT_OBJECT_0;
  }
  m.clock = end;
  return WAIT_TIMEOUT;
}

HKL WINAPI GetKeyboardLayout(DWORD threadId) {
  log("GetKeyboardLayout", {static_cast<intptr_t>(threadId)});
  M();
  // 0 is the calling thread; each process has one thread, its id one more.
  const DWORD process = threadId == 0 ? kProgramProcess : threadId - 1;
  if (!integrityOf(process)) return nullptr;
  return handleOf(layoutOfProcess(process));
}

SHORT WINAPI VkKeyScanExA(CHAR ch, HKL layout) {
  log("VkKeyScanExA", {static_cast<unsigned char>(ch), H(layout)});
  M();
  return vkScan(static_cast<unsigned char>(ch));
}

SHORT WINAPI VkKeyScanA(CHAR ch) {
  log("VkKeyScanA", {static_cast<unsigned char>(ch)});
  M();
  return vkScan(static_cast<unsigned char>(ch));
}

UINT WINAPI MapVirtualKeyA(UINT code, UINT mapType) {
  log("MapVirtualKeyA", {code, mapType});
  M();
  const KeyboardLayout layout = layoutOfProcess(kProgramProcess);
  switch (mapType) {
    case MAPVK_VK_TO_VSC:
      return scanCodeOf(code, layout) & 0xFF;
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
      for (const auto& s : {VK_ESCAPE, VK_BACK, VK_TAB, VK_RETURN, VK_SPACE}) {
        if (scanCodeOf(static_cast<UINT>(s), layout) == code) return static_cast<UINT>(s);
      }
      for (UINT vk = 1; vk < 256; ++vk) {
        if (scanCodeOf(vk, layout) == code && code != 0) return vk;
      }
      return 0;
    case MAPVK_VK_TO_CHAR: {
      std::array<BYTE, 256> none{};
      const int c = charFor(static_cast<BYTE>(code), none);
      if (c < 0) return 0;
      return (code >= 'A' && code <= 'Z') ? code : static_cast<UINT>(c);
    }
    default:
      return 0;
  }
}

UINT WINAPI MapVirtualKeyExW(UINT code, UINT mapType, HKL layout) {
  log("MapVirtualKeyExW", {code, mapType, H(layout)});
  M();
  // Only a layout the system handed out translates.
  const std::optional<KeyboardLayout> known = layoutOf(layout);
  if (!known) return 0;
  switch (mapType) {
    case MAPVK_VK_TO_VSC:
      return scanCodeOf(code, *known) & 0xFF;
    case MAPVK_VK_TO_VSC_EX:
      return scanCodeOf(code, *known);
    default:
      fail("MapVirtualKeyExW: only the translation of virtual keys to scan codes is modelled");
  }
}

BOOL WINAPI RegisterHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
  log("RegisterHotKey", {H(hwnd), id, modifiers, vk});
  Machine& m = M();
  if (hwnd) {
    Window* w = live(hwnd);
    if (!w) {
      m.lastError = ERROR_INVALID_WINDOW_HANDLE;
      return FALSE;
    }
    if (!w->ours) {
      m.lastError = ERROR_WINDOW_OF_OTHER_THREAD;
      return FALSE;
    }
  }
  const UINT mods = modifiers & ~static_cast<UINT>(MOD_NOREPEAT);
  for (const Hotkey& k : m.hotkeys) {
    if ((k.modifiers & ~static_cast<UINT>(MOD_NOREPEAT)) == mods && k.vk == vk) {
      m.lastError = ERROR_HOTKEY_ALREADY_REGISTERED;
      return FALSE;
    }
  }
  m.hotkeys.push_back(Hotkey{hwnd, id, modifiers, vk, false});
  return TRUE;
}

BOOL WINAPI UnregisterHotKey(HWND hwnd, int id) {
  log("UnregisterHotKey", {H(hwnd), id});
  Machine& m = M();
  if (hwnd && !live(hwnd)) {
    m.lastError = ERROR_INVALID_WINDOW_HANDLE;
    return FALSE;
  }
  // With the same window and id registered twice, the older one goes first.
  for (auto it = m.hotkeys.begin(); it != m.hotkeys.end(); ++it) {
    if (!it->otherProgram && it->hwnd == hwnd && it->id == id) {
      m.hotkeys.erase(it);
      return TRUE;
    }
  }
  m.lastError = ERROR_HOTKEY_NOT_REGISTERED;
  return FALSE;
}

#include "app/slots.h"

#include "app/form.h"
#include "app/startup.h"
#include "desktop/clipboard.h"
#include "desktop/hotkeys.h"
#include "desktop/keystrokes.h"
#include "desktop/message_box.h"
#include "desktop/paste_guard.h"
#include "desktop/ticks.h"
#include "desktop/window_ops.h"

namespace vantrel {
namespace {

// "注册Fn失败" ("registering Fn failed"), one stored text per key, in code page 936.
#define VANTREL_FAILED(key) "\xD7\xA2\xB2\xE1" key "\xCA\xA7\xB0\xDC"

// The right column runs from 编辑框10 at the top to 编辑框6 at the bottom, so F6
// goes with 编辑框10 and F10 with 编辑框6.
constexpr Slot kSlots[kSlotCount] = {
    {"F1", VK_F1, kEdit1, VANTREL_FAILED("F1")}, {"F2", VK_F2, kEdit2, VANTREL_FAILED("F2")},
    {"F3", VK_F3, kEdit3, VANTREL_FAILED("F3")}, {"F4", VK_F4, kEdit4, VANTREL_FAILED("F4")},
    {"F5", VK_F5, kEdit5, VANTREL_FAILED("F5")}, {"F6", VK_F6, kEdit10, VANTREL_FAILED("F6")},
    {"F7", VK_F7, kEdit9, VANTREL_FAILED("F7")}, {"F8", VK_F8, kEdit8, VANTREL_FAILED("F8")},
    {"F9", VK_F9, kEdit7, VANTREL_FAILED("F9")}, {"F10", VK_F10, kEdit6, VANTREL_FAILED("F10")},
};
#undef VANTREL_FAILED

std::int32_t g_hotkeys[kSlotCount] = {};

// The fast keys. Windows keeps the events of one SendInput call together; Wine
// puts them into the input stream one at a time, so a function key pressed
// while our Ctrl+V goes in can arrive with our Ctrl down: as Ctrl+Fn, which is
// no hotkey, and which the application in front gets instead (Ctrl+F4 closes
// its document). That takes keys coming faster than they are handled: the
// previous Ctrl+V went out moments ago, or this press reached us late. Then
// Ctrl+F1-F10 paste as F1-F10 too, until no Ctrl+V has gone out for kRunGapMs
// (EndFastKeys, on the main window's timer kRunTimerId). A lone press costs
// nothing: registering ten keys takes about half a millisecond under Wine.
bool g_controlVariantsHeld = false;

void HoldControlVariantsIfKeysComeFast(const PasteState& paste, HWND main, Tick pressedAt) {
  if (g_controlVariantsHeld) return;
  if (!paste.PastedWithin(kRunGapMs) && Within(pressedAt, kLatePressMs)) return;
  for (int i = 0; i < kSlotCount; ++i) {
    if (g_hotkeys[i] != 0) RegisterControlVariant(main, g_hotkeys[i], kSlots[i].virtualKey);
  }
  g_controlVariantsHeld = true;
  SetTimer(main, kRunTimerId, kRunGapMs, nullptr);
}

// The steps of a press once the previous paste has been read. False when nothing
// was pasted.
bool PasteInto(PasteState& paste, HWND pressedIn, ControlNumber box, Tick pressedAt) {
  // A press pastes into the window it was made in or nowhere: the user may have
  // switched windows while it waited. The clipboard is then left alone.
  if (GetForegroundWindow() != pressedIn) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(pressedIn, &process);
  paste.Offering(process);
  const HWND owner = GetWindowHandle(kMainForm, kMainWindow);
  // Ctrl+V only when the clipboard holds this slot's text: otherwise the focused
  // application would paste whatever was there before, another program's data.
  if (!OfferClipboardText(paste.offer(), owner, ReadContent(kMainForm, box))) return false;
  // Windows would drop our Ctrl+V without a word; the text is on the clipboard
  // for the user's own.
  if (!InjectedInputReaches(pressedIn)) return false;
  paste.WaitForOtherReaders(owner, &HandleMessage);
  if (!FindForm(kMainForm) || GetForegroundWindow() != pressedIn) return false;
  if (InjectedEventsMayInterleave()) HoldControlVariantsIfKeysComeFast(paste, owner, pressedAt);
  if (!SimulateKeys(VK_CONTROL, 'V')) return false;
  paste.CtrlVSent();
  return true;
}

}  // namespace

std::int32_t SlotHotkey(int index) { return g_hotkeys[index]; }

const char* KeyOfBox(ControlNumber box) {
  for (const Slot& slot : kSlots) {
    if (slot.textBox == box) return slot.key;
  }
  return nullptr;
}

void SlotHotkeySetup(EventRecord& /*record*/) {
  // Topmost before any key is tried, so the window is topmost whatever the keys do.
  SetAlwaysOnTop(kMainForm, kMainWindow, true);
  for (int i = 0; i < kSlotCount; ++i) {
    HWND main = GetWindowHandle(kMainForm, kMainWindow);
    HWND receiver = GetWindowHandle(kMainForm, kLabel1);
    g_hotkeys[i] = RegisterHotkey(main, receiver, 0, kSlots[i].virtualKey);
  }
  // Every key has been tried before the first refusal is shown.
  for (int i = 0; i < kSlotCount; ++i) {
    if (g_hotkeys[i] != 0) continue;
    ShowMessageBox(MessageText::Own(kSlots[i].failure), 0);
    SetVisible(kMainForm, kSlots[i].textBox, false);
  }
}

namespace {

// A press: the key's slot, when it went down and the window it went down in.
struct Press {
  int slot;
  Tick pressedAt;
  HWND pressedIn;
};

// Presses are handled one at a time, in the order they were made. A press that
// comes while another is being handled (a modal loop of the system's, started by
// input the wait served, dispatches the next WM_HOTKEY; another program sends
// one) waits here for the press before it to be done. A fixed ring, not a
// library container: the exe stays free of the C++ runtime. Its size is more
// presses than a hand makes within one press's wait (half a second at most),
// and few enough that a program flooding us with presses cannot keep the window
// busy for long: a press beyond it is refused, and heard.
class PressesWaiting {
 public:
  bool Push(const Press& press) {
    if (count_ == kCapacity) return false;
    presses_[(first_ + count_) % kCapacity] = press;
    ++count_;
    return true;
  }
  bool Pop(Press* press) {
    if (count_ == 0) return false;
    *press = presses_[first_];
    first_ = (first_ + 1) % kCapacity;
    --count_;
    return true;
  }
  void Clear() { first_ = count_ = 0; }

 private:
  static constexpr int kCapacity = 16;
  Press presses_[kCapacity] = {};
  int first_ = 0;
  int count_ = 0;
};

PressesWaiting g_pressesWaiting;

// The steps of one press, from the wait for the previous paste to the end.
void HandlePress(const Press& press) {
  FindForm(kMainForm)->paste.Begin(press.pressedIn);
  FindForm(kMainForm)->paste.WaitForPreviousPaste(&HandleMessage);
  // A message another program sent meanwhile may have closed the window.
  LoadedForm* form = FindForm(kMainForm);
  if (!form) return;
  // Whatever did not paste is heard: the user can press again, or press Ctrl+V.
  if (!PasteInto(form->paste, press.pressedIn, kSlots[press.slot].textBox, press.pressedAt)) {
    MessageBeep(MB_ICONWARNING);
  }
  if ((form = FindForm(kMainForm))) form->paste.End();
}

}  // namespace

void PasteAction(EventRecord& record) {
  const std::int32_t id = record.args[0];
  // 0 marks a refused key and is never an identifier: it must not paste a hidden slot.
  if (id == 0) return;
  int slot = -1;
  for (int i = 0; i < kSlotCount && slot < 0; ++i) {
    if (g_hotkeys[i] == id) slot = i;
  }
  if (slot < 0) return;
  LoadedForm* form = FindForm(kMainForm);
  if (!form) return;
  // When the key went down: the WM_HOTKEY being handled is the message taken
  // last. A press another program sent us was taken by no GetMessage, and the
  // time of the message that was is anybody's: that press is made now, in the
  // window in front when it comes.
  const bool sent = InSendMessage() != FALSE;
  const Tick pressedAt = sent ? TickNow() : TickOfLastMessage();
  const HWND front = GetForegroundWindow();
  const Press press{slot, pressedAt, sent ? front : form->paste.WindowPressedIn(pressedAt, front)};
  if (form->paste.Handling()) {
    if (!g_pressesWaiting.Push(press)) MessageBeep(MB_ICONWARNING);
    return;
  }
  HandlePress(press);
  Press next{};
  while (FindForm(kMainForm) && g_pressesWaiting.Pop(&next)) HandlePress(next);
  g_pressesWaiting.Clear();
}

void EndFastKeys(HWND main) {
  LoadedForm* form = nullptr;
  if (!FindControlByWindow(main, &form)) return;
  const PasteState& paste = form->paste;
  // Not in the middle of a press (a modal loop inside its wait dispatches the
  // timer too): the press may be about to send its Ctrl+V.
  if (paste.Handling() || !g_controlVariantsHeld || paste.PastedWithin(kRunGapMs)) return;
  KillTimer(main, kRunTimerId);
  for (int i = 0; i < kSlotCount; ++i) {
    if (g_hotkeys[i] != 0) UnregisterControlVariant(main, g_hotkeys[i]);
  }
  g_controlVariantsHeld = false;
}

void ResetSlotsForTesting() {
  for (auto& id : g_hotkeys) id = 0;
  g_controlVariantsHeld = false;
  g_pressesWaiting.Clear();
}

}  // namespace vantrel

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
// (on the main window's timer kRunTimerId, MainWindowTimer). A lone press costs
// nothing: registering ten keys takes about half a millisecond under Wine.
// Whether they are held is the main window's PasteState's to say.
// The main window's timer runs while presses wait or the fast keys are held.
void KeepTimerRunning(PasteState& paste, HWND main) {
  if (paste.StartTimer()) SetTimer(main, kRunTimerId, kRunTimerMs, nullptr);
}

void HoldControlVariantsIfKeysComeFast(PasteState& paste, HWND main, Tick pressedAt) {
  if (!paste.HoldFastKeys(pressedAt, kRunGapMs, kLatePressMs)) return;
  for (int i = 0; i < kSlotCount; ++i) {
    if (g_hotkeys[i] != 0) RegisterControlVariant(main, g_hotkeys[i], kSlots[i].virtualKey);
  }
  KeepTimerRunning(paste, main);
}

// The steps of a press once the previous paste has been read. False when nothing
// was pasted.
bool PasteInto(PasteState& paste, const Press& press) {
  // A press pastes into the window it was made in or nowhere: the user may have
  // switched windows while it waited. The clipboard is then left alone.
  if (GetForegroundWindow() != press.pressedIn) return false;
  const HWND owner = GetWindowHandle(kMainForm, kMainWindow);
  // Ctrl+V only when the clipboard holds this slot's text: otherwise the focused
  // application would paste whatever was there before, another program's data.
  // A box another program destroyed gives no text.
  if (!paste.OfferText(owner, press.pressedIn, ReadContent(kMainForm, kSlots[press.key].textBox))) {
    return false;
  }
  // Windows would drop our Ctrl+V without a word; the text is on the clipboard
  // for the user's own.
  if (!InjectedInputReaches(press.pressedIn)) return false;
  paste.WaitForOtherReaders(owner, &HandleMessage);
  LoadedForm* form = FindForm(kMainForm);
  if (!form) return false;
  if (InjectedEventsMayInterleave()) {
    HoldControlVariantsIfKeysComeFast(form->paste, owner, press.pressedAt);
  }
  // The last look at the window in front, right before the keys go.
  if (GetForegroundWindow() != press.pressedIn || !SimulateKeys(VK_CONTROL, 'V')) return false;
  form->paste.CtrlVSent();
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

// The steps of one press, from the wait for the previous paste to the end.
void HandlePress(LoadedForm* form, const Press& press) {
  form->paste.Begin();
  // A press whose wait a close cut short does not paste: the paste before may
  // not have been read.
  const bool goAhead =
      form->paste.WaitForPreviousPaste(GetWindowHandle(kMainForm, kMainWindow), &HandleMessage);
  // A message another program sent meanwhile may have closed the window.
  if (!(form = FindForm(kMainForm))) return;
  // Whatever did not paste is heard: the user can press again, or press Ctrl+V.
  if (!goAhead || !PasteInto(form->paste, press)) MessageBeep(MB_ICONWARNING);
  if ((form = FindForm(kMainForm))) form->paste.End();
}

// A close queued behind presses has let those before it run long enough
// (PasteState::CloseOverdue): the window closes now, as it does on WM_CLOSE,
// and the presses still queued for it go with it. True when it closed.
bool CloseIfOverdue(PasteState& paste, HWND main) {
  if (!paste.CloseOverdue(main)) return false;
  SendMessageA(main, WM_CLOSE, 0, 0);
  return true;
}

// Runs the presses waiting: those a wait took from the queue at once, since
// they came before whatever is queued now; those sent for as long as nothing
// else is queued: a WM_CLOSE, a WM_QUIT, the user's input and the presses behind
// in the queue go first, and the main window's timer takes up what is left.
void RunWaitingPresses(HWND main) {
  MSG msg;
  Press next{};
  LoadedForm* form = nullptr;
  while ((form = FindForm(kMainForm)) &&
         (form->paste.NextWasQueued() || !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) &&
         form->paste.NextReady() && !CloseIfOverdue(form->paste, main) &&
         form->paste.TakeNext(&next)) {
    HandlePress(form, next);
  }
  if ((form = FindForm(kMainForm))) KeepTimerRunning(form->paste, main);
}

}  // namespace

void PasteAction(EventRecord& record) {
  const std::int32_t id = record.args[0];
  // 0 marks a refused key and is never an identifier: it must not paste a hidden slot.
  int slot = -1;
  for (int i = 0; i < kSlotCount && id != 0; ++i) {
    if (g_hotkeys[i] == id) slot = i;
  }
  LoadedForm* form = FindForm(kMainForm);
  if (slot < 0 || !form || form->paste.Closing()) return;
  PasteState& paste = form->paste;
  const HWND main = GetWindowHandle(kMainForm, kMainWindow);
  // A press in hand sees an overdue close in its waits, and is given up.
  if (!paste.Handling() && CloseIfOverdue(paste, main)) return;
  // Looking for a close may have served a WM_CLOSE another program sent (some
  // systems serve sent messages in a peek for posted ones): then the window is
  // gone, and so is the press.
  if (!FindForm(kMainForm)) return;
  // When the key went down and where, taken before anything else runs: the
  // WM_HOTKEY being handled is the message taken last (by the message loop, or
  // by a wait of the press before, as it came), and the window in front now
  // is where the user pressed it. A press another program sent us was taken
  // by no GetMessage, and the time of the message that was is anybody's: that
  // press is made now.
  const bool sent = InSendMessage() != FALSE;
  const Press made{slot, sent ? TickNow() : TickOfLastMessage(), GetForegroundWindow(), sent};
  // Only a press from the message loop that finds none before it runs at
  // once: a sender does not wait for a press. The others wait, in order, for
  // the main window's timer, which takes one per tick once whatever else is
  // queued (a WM_CLOSE, a WM_QUIT, the user's input) has had its turn. Sent
  // presses beyond the room are refused; a press from the queue makes room by
  // running the oldest one first, so that every press the user makes pastes.
  // It takes the room before the oldest runs: the waits of that press then
  // find none left, and the presses behind it stay queued, in order.
  const bool now = !sent && paste.Idle();
  bool heard = false;
  Press next{};
  if (!paste.HasRoom(&heard)) {
    if (sent || !paste.TakeNext(&next)) {
      if (heard) MessageBeep(MB_ICONWARNING);
      return;
    }
    paste.Queue(made);
    HandlePress(form, next);
    RunWaitingPresses(main);
    return;
  }
  // The entry stays where it is (desktop/controls.h): `paste` is the form's.
  paste.Queue(made);
  if (!now || !paste.TakeNext(&next)) {
    KeepTimerRunning(paste, main);
    return;
  }
  HandlePress(form, next);
  RunWaitingPresses(main);
}

void MainWindowTimer(HWND main) {
  LoadedForm* form = nullptr;
  if (!FindControlByWindow(main, &form)) return;
  // Not in the middle of a press (a modal loop inside it dispatches the timer
  // too): the next press waits for it, and the press may be about to send its
  // Ctrl+V under the fast keys.
  if (!form->paste.Handling()) {
    RunWaitingPresses(main);
    if (!FindControlByWindow(main, &form)) return;
  }
  if (form->paste.ReleaseFastKeys(kRunGapMs)) {
    for (int i = 0; i < kSlotCount; ++i) {
      if (g_hotkeys[i] != 0) UnregisterControlVariant(main, g_hotkeys[i]);
    }
  }
  if (form->paste.StopTimer()) KillTimer(main, kRunTimerId);
}

}  // namespace vantrel

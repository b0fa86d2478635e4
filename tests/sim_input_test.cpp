// Subclassing cookies, hotkeys and injected input on the simulated desktop.
#include <gtest/gtest.h>

#include "tests/sim_support.h"

namespace simtest {
namespace {

// ---- subclassing

WNDPROC g_previous = nullptr;
// Counts each entry to Subclass, including the message it answers itself. It is a plain global, so
// a test sets it to zero just before the messages it wants to count.
int g_subclassCalls = 0;

// Answers WM_USER + 5 with 55 and hands everything else to g_previous. The test can set g_previous
// only after SetWindowLongPtrA has returned, so no message may reach the window between those two
// steps.
LRESULT CALLBACK Subclass(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  ++g_subclassCalls;
  if (message == WM_USER + 5) return 55;
  return CallWindowProcA(g_previous, hwnd, message, wParam, lParam);
}

using Subclassing = SimTest;

TEST_F(Subclassing, ThePreviousProcedureIsACookieOnlyCallWindowProcUnderstands) {
  HWND a = MakeTopLevel("A");
  // Kept as the raw LONG_PTR because the very same value has to be put back at the end of the
  // test.
  const LONG_PTR previous =
      SetWindowLongPtrA(a, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass));
  ASSERT_NE(previous, 0);
  g_previous = reinterpret_cast<WNDPROC>(previous);
  // The window does end up in RecordingProc, as the g_seen check below shows, yet the value is not
  // that function's address. Code must not compare it with a procedure it knows.
  EXPECT_NE(g_previous, &RecordingProc);
  // Two reads in a row have to agree: a read does not make a new cookie.
  EXPECT_EQ(GetWindowLongPtrA(a, GWLP_WNDPROC), GetWindowLongPtrA(a, GWLP_WNDPROC));

  g_subclassCalls = 0;
  g_seen.clear();
  // Only Subclass returns 55, and the empty g_seen proves that the message was not passed on.
  EXPECT_EQ(SendMessageA(a, WM_USER + 5, 0, 0), 55);
  EXPECT_TRUE(g_seen.empty());
  SendMessageA(a, WM_USER + 6, 0, 0);
  // Both messages entered Subclass, the one it answered and the one it forwarded, hence 2.
  EXPECT_EQ(g_subclassCalls, 2);
  EXPECT_EQ(IndexOf(a, WM_USER + 6), 0);  // passed on to the original procedure

  // Putting the cookie back restores the original procedure.
  SetWindowLongPtrA(a, GWLP_WNDPROC, previous);
  g_subclassCalls = 0;
  // The same message that gave 55 before: a count still at 0 shows that Subclass is out of the
  // chain.
  SendMessageA(a, WM_USER + 5, 0, 0);
  EXPECT_EQ(g_subclassCalls, 0);
}

TEST_F(Subclassing, TheBuiltInEditProcedureWorksThroughItsCookie) {
  HWND a = MakeTopLevel("A");
  HWND e = MakeChild(a, 1, "EDIT", ES_MULTILINE);
  g_previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Subclass)));
  // Setting and reading the text both work on a window whose procedure is now Subclass, so the
  // edit control has to do its part through CallWindowProcA.
  SetWindowTextA(e, "abc");
  char buffer[8] = {};
  // The result is the length without the terminating zero: 3 for "abc", which takes 4 of the 8
  // bytes.
  EXPECT_EQ(GetWindowTextA(e, buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "abc");
}

using SubclassingDeathTest = SimTest;

TEST_F(SubclassingDeathTest, CallingTheCookieDirectlyStopsTheTest) {
  HWND a = MakeTopLevel("A");
  // Nothing has been subclassed here: even a plain read of an untouched window's procedure gives a
  // cookie.
  auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(a, GWLP_WNDPROC));
  // The call runs in a child process, so its abort does not end the test program. The text is
  // matched against what the child wrote to stderr.
  EXPECT_DEATH(previous(a, WM_USER, 0, 0), "only CallWindowProcA");
}

// ---- hotkeys

using Hotkeys = SimTest;

TEST_F(Hotkeys, ACombinationHeldByAnybodyIsRefused) {
  HWND a = MakeTopLevel("A");
  HWND b = MakeTopLevel("B");
  desk.holdHotkey(MOD_CONTROL, VK_F6);
  // One registration attempt. The error is compared only when ok is FALSE, so the 0 in the
  // succeeding rows is never checked.
  struct Case {
    HWND hwnd;
    int id;
    UINT modifiers;
    UINT vk;
    BOOL ok;
    DWORD error;
  };
  // The rows depend on their order, as each meets the registrations the earlier ones left.
  // MOD_NOREPEAT does not make a different combination, so row 2 is refused like row 1. Row 3
  // takes plain F6, which is why row 4 fails. Row 5 adds Shift+F6 under the same window and id,
  // leaving two registrations for (a, 1).
  const Case cases[] = {
      {a, 1, MOD_CONTROL, VK_F6, FALSE, ERROR_HOTKEY_ALREADY_REGISTERED},  // another program's
      {a, 1, MOD_CONTROL | MOD_NOREPEAT, VK_F6, FALSE, ERROR_HOTKEY_ALREADY_REGISTERED},
      {a, 1, 0, VK_F6, TRUE, 0},
      {b, 2, 0, VK_F6, FALSE, ERROR_HOTKEY_ALREADY_REGISTERED},  // ours, on another window
      {a, 1, MOD_SHIFT, VK_F6, TRUE, 0},                         // same window and id: both kept
      {desk.otherProgramWindow(), 3, 0, VK_F7, FALSE, ERROR_WINDOW_OF_OTHER_THREAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "modifiers " << c.modifiers << " key " << c.vk);
    // Cleared so that the error of an earlier row cannot pass for this one's.
    SetLastError(0);
    EXPECT_EQ(RegisterHotKey(c.hwnd, c.id, c.modifiers, c.vk), c.ok);
    if (!c.ok) {
      EXPECT_EQ(GetLastError(), c.error);
    }
  }
  // Unregistering frees the older of the two registrations first.
  EXPECT_TRUE(UnregisterHotKey(a, 1));
  // Plain F6 is free again, while Shift+F6 is still held by a until the second UnregisterHotKey.
  // The third call finds nothing left under that id.
  EXPECT_TRUE(RegisterHotKey(b, 2, 0, VK_F6));
  EXPECT_FALSE(RegisterHotKey(b, 4, MOD_SHIFT, VK_F6));
  EXPECT_TRUE(UnregisterHotKey(a, 1));
  EXPECT_FALSE(UnregisterHotKey(a, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HOTKEY_NOT_REGISTERED));
}

TEST_F(Hotkeys, APressBecomesWmHotkeyInsteadOfKeyMessages) {
  HWND a = MakeTopLevel("A");
  HWND focus = MakeChild(a, 1);
  ShowWindow(a, SW_SHOW);
  SetFocus(focus);
  ASSERT_TRUE(RegisterHotKey(a, 33, MOD_SHIFT, VK_F2));
  // Drops what creating, showing and focusing the windows recorded.
  g_seen.clear();

  desk.press({VK_SHIFT, VK_F2});
  desk.press(VK_F2);  // without Shift it is an ordinary key
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

  const auto hot = Only(WM_HOTKEY);
  ASSERT_EQ(hot.size(), 1u);
  // The message goes to the window that registered the key, although the focus is on its child.
  EXPECT_EQ(hot[0].hwnd, a);
  EXPECT_EQ(hot[0].wParam, 33u);
  EXPECT_EQ(LOWORD(hot[0].lParam), MOD_SHIFT);
  EXPECT_EQ(HIWORD(hot[0].lParam), VK_F2);
  // Shift itself still arrives as a key, as only the F2 that completed the combination was taken.
  // The F2 in the list comes from the second press.
  std::vector<WPARAM> downs;
  for (const Seen& s : Only(WM_KEYDOWN)) downs.push_back(s.wParam);
  EXPECT_EQ(downs, (std::vector<WPARAM>{VK_SHIFT, VK_F2}));
}

TEST_F(Hotkeys, NoRepeatKeepsAHeldKeyFromFiringAgain) {
  HWND a = MakeTopLevel("A");
  // Different ids let the WM_HOTKEY messages tell which key fired.
  RegisterHotKey(a, 1, MOD_NOREPEAT, VK_F3);
  RegisterHotKey(a, 2, 0, VK_F4);
  for (BYTE vk : {VK_F3, VK_F4}) {
    desk.keyDown(vk);
    desk.keyDown(vk);  // auto-repeat
    desk.keyUp(vk);
  }
  MSG msg;
  std::vector<WPARAM> ids;
  while (PeekMessageA(&msg, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE)) ids.push_back(msg.wParam);
  // F3 fires for its first key down only, F4 for both of them: 1, then 2 and 2.
  EXPECT_EQ(ids, (std::vector<WPARAM>{1, 2, 2}));
}

// A wait for QS_HOTKEY ends for a hotkey that came since the queue was last
// looked at; one left in the queue after a look does not end the next wait.
TEST_F(Hotkeys, AWaitEndsForANewHotkeyNotForOneLeftQueued) {
  HWND a = MakeTopLevel("A");
  RegisterHotKey(a, 5, 0, VK_F5);
  desk.press(VK_F5);
  // With no handles in the wait, WAIT_OBJECT_0 means that the queue has something new of the kind
  // asked for.
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_HOTKEY), WAIT_OBJECT_0);
  MSG msg;
  // PM_NOREMOVE leaves the hotkey in the queue, but it now counts as looked at.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
  const DWORD before = GetTickCount();
  EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_HOTKEY),
            static_cast<DWORD>(WAIT_TIMEOUT));
  // The simulated clock moves by exactly the timeout, so the comparison can be exact.
  EXPECT_EQ(GetTickCount() - before, 10u);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_HOTKEY, WM_HOTKEY, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(Hotkeys, AnotherProgramsHotkeySwallowsTheKey) {
  HWND a = MakeTopLevel("A");
  ShowWindow(a, SW_SHOW);
  desk.holdHotkey(MOD_ALT, 'Q');
  desk.press({VK_MENU, 'Q'});
  ASSERT_EQ(desk.hotkeysTakenByOtherProgram().size(), 1u);
  EXPECT_EQ(desk.hotkeysTakenByOtherProgram()[0].vk, 'Q');
  MSG msg;
  std::vector<WPARAM> keys;
  // With Alt down, keys arrive as WM_SYSKEYDOWN, so this is where a Q that had not been swallowed
  // would show up.
  while (PeekMessageA(&msg, nullptr, WM_SYSKEYDOWN, WM_SYSKEYDOWN, PM_REMOVE))
    keys.push_back(msg.wParam);
  EXPECT_EQ(keys, (std::vector<WPARAM>{VK_MENU}));
}

// ---- injected input

using Injection = SimTest;

TEST_F(Injection, KeybdEventIsRecordedAndDeliveredLikeTheUsersKeys) {
  HWND a = MakeTopLevel("A");
  HWND edit = MakeChild(a, 1, "EDIT", ES_MULTILINE);
  ShowWindow(a, SW_SHOW);
  SetFocus(edit);
  desk.otherProgramSetsClipboardText("pasted");

  keybd_event(VK_CONTROL, 0, 0, 0);
  keybd_event('V', 0, 0, 0);
  keybd_event('V', 0, KEYEVENTF_KEYUP, 0);
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  EXPECT_EQ(desk.text(edit), "");  // posted: nothing happens before the loop runs
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  EXPECT_EQ(desk.text(edit), "pasted");
  // The record keeps the order of the calls: Ctrl down, V down, V up, Ctrl up. Index 2 is
  // therefore the release of V.
  ASSERT_EQ(desk.injected().size(), 4u);
  EXPECT_EQ(desk.injected()[1].vk, 'V');
  EXPECT_EQ(desk.injected()[2].flags, static_cast<DWORD>(KEYEVENTF_KEYUP));
}

TEST_F(Injection, KeyMessagesCarryTheScanCodeOfTheEvent) {
  HWND a = MakeTopLevel("A");
  HWND edit = MakeChild(a, 1, "EDIT", ES_MULTILINE);
  ShowWindow(a, SW_SHOW);
  SetFocus(edit);
  // What a sender gives, or nothing; the user's own keys carry the layout's.
  INPUT events[3] = {};
  for (INPUT& e : events) e.type = INPUT_KEYBOARD;
  events[0].ki = KEYBDINPUT{'V', 0x34, 0, 0, 0};
  events[1].ki = KEYBDINPUT{VK_RCONTROL, 0x1D, KEYEVENTF_EXTENDEDKEY, 0, 0};
  events[2].ki = KEYBDINPUT{'V', 0, KEYEVENTF_KEYUP, 0, 0};
  ASSERT_EQ(SendInput(3, events, sizeof(INPUT)), 3u);
  // Changed after SendInput, so that only the key the user presses next takes its scan code from
  // this layout.
  desk.setKeyboardLayoutOf(a, sim::KeyboardLayout::UsDvorak);
  desk.keyDown('V');
  std::vector<LPARAM> got;
  MSG msg;
  // The low word is the repeat count 1. Scan code 0x34 gives 0x00340001, and 0x1D with the
  // extended bit gives 0x011D0001. The release sent without a scan code has only bits 30 and 31
  // set. The user's V gets 0x34 from the Dvorak layout.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) got.push_back(msg.lParam);
  }
  // Bits 16-23 the scan code, 24 the extended key, 30 and 31 the transition.
  EXPECT_EQ(got, (std::vector<LPARAM>{0x00340001, 0x011D0001, LPARAM{0xC0000001}, 0x00340001}));
  // Three and not four: the user's own key is not recorded as injected.
  ASSERT_EQ(desk.injected().size(), 3u);
  EXPECT_EQ(desk.injected()[0].scan, 0x34);
  EXPECT_EQ(desk.injected()[1].flags, static_cast<DWORD>(KEYEVENTF_EXTENDEDKEY));
}

TEST_F(Injection, TheLayoutOfAThreadTranslatesVirtualKeysToItsScanCodes) {
  HWND other = desk.otherProgramWindow();
  desk.setKeyboardLayoutOf(other, sim::KeyboardLayout::UsDvorak);
  const HKL ours = GetKeyboardLayout(0);
  const HKL theirs = GetKeyboardLayout(GetWindowThreadProcessId(other, nullptr));
  EXPECT_NE(ours, theirs);
  EXPECT_EQ(MapVirtualKeyExW('V', MAPVK_VK_TO_VSC, ours), 0x2Fu);
  EXPECT_EQ(MapVirtualKeyExW('V', MAPVK_VK_TO_VSC, theirs), 0x34u);
  EXPECT_EQ(MapVirtualKeyExW(VK_CONTROL, MAPVK_VK_TO_VSC, theirs), 0x1Du);
  // MAPVK_VK_TO_VSC_EX puts 0xE0 in the high byte for an extended key. Without it, the right Ctrl
  // key cannot be told from the left one, as both give 0x1D.
  EXPECT_EQ(MapVirtualKeyExW(VK_RCONTROL, MAPVK_VK_TO_VSC_EX, ours), 0xE01Du);
  EXPECT_EQ(MapVirtualKeyExW(VK_RCONTROL, MAPVK_VK_TO_VSC, ours), 0x1Du);
  EXPECT_EQ(MapVirtualKeyExW(0xFF, MAPVK_VK_TO_VSC_EX, ours), 0u);
  // A layout nobody loaded translates nothing; a thread that does not exist has none.
  EXPECT_EQ(MapVirtualKeyExW('V', MAPVK_VK_TO_VSC, nullptr), 0u);
  EXPECT_EQ(GetKeyboardLayout(424242), nullptr);
}

TEST_F(Injection, WithAnotherProgramInFrontItGetsTheKeysAndHotkeysStillWin) {
  HWND a = MakeTopLevel("A");
  RegisterHotKey(a, 9, 0, VK_F9);
  desk.activate(desk.otherProgramWindow());
  keybd_event('X', 0, 0, 0);
  keybd_event('X', 0, KEYEVENTF_KEYUP, 0);
  desk.press(VK_F9);
  const auto& got = desk.keysReceivedByOtherProgram();
  ASSERT_EQ(got.size(), 3u);  // X down, X up, F9 up: F9 down went to the hotkey
  EXPECT_EQ(got[0].vk, 'X');
  EXPECT_EQ(got[1].flags, static_cast<DWORD>(KEYEVENTF_KEYUP));
  MSG msg;
  // The first message in the program's own queue is the hotkey, although X was sent before it:
  // those keys went to the program in front.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_HOTKEY));
}

}  // namespace
}  // namespace simtest

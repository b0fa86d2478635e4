// The hotkey service on windows of the test's own.
#include "desktop/controls.h"
#include "desktop/hotkeys.h"
#include "desktop/win32.h"
#include "recorder.h"

namespace vantrel::testing {
namespace {

// These tests call the hotkey functions against a simulated desktop and check the identifiers
// returned, the messages delivered and the return values. The service keeps its identifier
// counter, registration count, receiver and subclassed window between calls, so the fixture resets
// it before and after each test, and expected identifiers can start at 33001. Most bodies run
// inside RunAsProcess: they create recorder windows, register keys, clear g_received, then send or
// press something and read back what each window got through ReceivedBy.
class HotkeyServiceTest : public ::testing::Test {
 protected:
  HotkeyServiceTest() { ResetHotkeys(); }
  ~HotkeyServiceTest() override { ResetHotkeys(); }

  sim::Desktop desk;
};

// In the codes 1 to 6, bit 1 is Ctrl, 2 is Shift and 4 is Alt, while Win32 numbers these flags
// differently: code 5 is 1 + 4 and becomes MOD_CONTROL | MOD_ALT. Other codes come back as the
// same bits, so -1 gives a UINT with every bit set. The row for 7 holds under either rule, because
// the three Win32 flags together are also 7.
TEST(HotkeyModifiers, OnlyCodesOneToSixAreTranslated) {
  const struct {
    std::int32_t code;
    UINT flags;
  } table[] = {{0, 0},
               {1, MOD_CONTROL},
               {2, MOD_SHIFT},
               {3, MOD_CONTROL | MOD_SHIFT},
               {4, MOD_ALT},
               {5, MOD_CONTROL | MOD_ALT},
               {6, MOD_SHIFT | MOD_ALT},
               {7, 7},
               {8, MOD_WIN},
               {-1, static_cast<UINT>(-1)}};
  for (const auto& row : table) EXPECT_EQ(TranslateModifiers(row.code), row.flags) << row.code;
}

TEST_F(HotkeyServiceTest, IdentifiersCountCallsAndARefusedOneIsNotReused) {
  // F3 is taken before the loop starts, so the call with i == 2 is refused and returns 0. The
  // counter has moved on all the same, which is why F4 gets 33004 and not 33003.
  desk.holdHotkey(0, VK_F3);
  std::vector<std::int32_t> ids;
  RunAsProcess(desk, [&] {
    HWND window = MakeRecorder();
    HWND receiver = MakeRecorder();
    for (int i = 0; i < 10; ++i) ids.push_back(RegisterHotkey(window, receiver, 0, VK_F1 + i));
  });
  EXPECT_EQ(ids, (std::vector<std::int32_t>{33001, 33002, 0, 33004, 33005, 33006, 33007, 33008,
                                            33009, 33010}));
}

TEST_F(HotkeyServiceTest, ForwardsOnlyIdentifiersItHandedOutAndPassesEverythingOn) {
  desk.holdHotkey(0, VK_F3);
  RunAsProcess(desk, [&] {
    HWND window = MakeRecorder();
    HWND receiver = MakeRecorder();
    for (int i = 0; i < 10; ++i) RegisterHotkey(window, receiver, 0, VK_F1 + i);
    constexpr WPARAM kVariant = kControlVariantOffset;
    const struct {
      WPARAM id;
      WPARAM notifiedAs;  // 0: not notified
    } table[] = {{33000, 0},
                 {33001, 33001},
                 {33003, 33003},  // refused, but in range: posted by anyone, still notified
                 {33010, 33010},
                 {33011, 0},
                 // A Ctrl variant is notified as the hotkey it stands for.
                 {kVariant + 33001, 33001},
                 {kVariant + 33010, 33010},
                 {kVariant + 33000, 0},
                 {kVariant + 33011, 0},
                 {0, 0},
                 {static_cast<WPARAM>(-1), 0},
                 {0xFFFFFFFF, 0}};
    for (const auto& row : table) {
      // Cleared for each row, so that the exact counts below cover this row's message alone.
      g_received.clear();
      // SendMessageA returns only after the window procedure has run, so the records are complete
      // here without dispatching. The lParam carries VK_F1 (0x70) in its high word; it must reach
      // the window intact, while the receiver's message has lParam 0.
      LRESULT answer = SendMessageA(window, WM_HOTKEY, row.id, 0x00700000);
      SCOPED_TRACE(row.id);
      // Every WM_HOTKEY reaches the window's own procedure, which answers for it.
      EXPECT_EQ(answer, kRecorderAnswer);
      std::vector<Received> own = ReceivedBy(window, WM_HOTKEY);
      ASSERT_EQ(own.size(), 1u);
      EXPECT_EQ(own[0].wParam, row.id);
      EXPECT_EQ(own[0].lParam, 0x00700000);
      std::vector<Received> sent = ReceivedBy(receiver, kFeedbackMessage);
      // The fatal check stops the lambda before sent[0] is read from an empty vector.
      ASSERT_EQ(sent.size(), row.notifiedAs ? 1u : 0u);
      if (row.notifiedAs) {
        EXPECT_EQ(sent[0].wParam, row.notifiedAs);
        EXPECT_EQ(sent[0].lParam, 0);
      }
    }
    // Any other message reaches the window's procedure unchanged, with its answer.
    g_received.clear();
    EXPECT_EQ(SendMessageA(window, WM_USER + 5, 7, -9), kRecorderAnswer);
    std::vector<Received> other = ReceivedBy(window, WM_USER + 5);
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].wParam, 7u);
    EXPECT_EQ(other[0].lParam, -9);
  });
}

// There is one receiver for all hotkeys, not one for each: the second registration replaces the
// first receiver even for F1, so both presses arrive at the second window.
TEST_F(HotkeyServiceTest, APressReachesTheReceiverNamedLast) {
  RunAsProcess(desk, [&] {
    HWND window = MakeRecorder();
    HWND first = MakeRecorder();
    HWND second = MakeRecorder();
    std::int32_t f1 = RegisterHotkey(window, first, 0, VK_F1);
    RegisterHotkey(window, second, 4, VK_F2);  // Alt+F2
    g_received.clear();
    desk.press(VK_F1);
    desk.press({VK_MENU, VK_F2});
    desk.press(VK_F2);  // without Alt: not a hotkey
    // Presses leave posted messages, unlike the direct sends in the other tests, so nothing has
    // been recorded until they are dispatched.
    DispatchPosted();
    std::vector<Received> got = ReceivedBy(second, kFeedbackMessage);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(f1));
    EXPECT_EQ(got[1].wParam, static_cast<WPARAM>(f1 + 1));
    EXPECT_TRUE(ReceivedBy(first, kFeedbackMessage).empty());
  });
}

// Forwarding happens in the subclassed procedure, and only the first window has it. The press of
// F2 therefore reaches the other window's own procedure and goes no further.
TEST_F(HotkeyServiceTest, ASecondWindowIsRegisteredButNotSubclassed) {
  RunAsProcess(desk, [&] {
    HWND window = MakeRecorder();
    HWND other = MakeRecorder();
    HWND receiver = MakeRecorder();
    RegisterHotkey(window, receiver, 0, VK_F1);
    std::int32_t id = RegisterHotkey(other, receiver, 0, VK_F2);
    EXPECT_EQ(id, 33002);
    g_received.clear();
    desk.press(VK_F2);
    DispatchPosted();
    EXPECT_EQ(ReceivedBy(other, WM_HOTKEY).size(), 1u);
    EXPECT_TRUE(ReceivedBy(receiver, kFeedbackMessage).empty());
  });
}

TEST_F(HotkeyServiceTest, TheLastUnregisterAndNoEarlierOneRestoresTheSubclassedWindow) {
  RunAsProcess(desk, [&] {
    HWND window = MakeRecorder();
    HWND stranger = MakeRecorder();
    HWND receiver = MakeRecorder();
    std::int32_t ids[3];
    for (int i = 0; i < 3; ++i) ids[i] = RegisterHotkey(window, receiver, 0, VK_F1 + i);
    // Reports whether the window still forwards, by sending it a WM_HOTKEY directly. It works for
    // an identifier that is no longer registered, because no key press is involved.
    auto notifiedBy = [&](WPARAM id) {
      g_received.clear();
      SendMessageA(window, WM_HOTKEY, id, 0);
      return !ReceivedBy(receiver, kFeedbackMessage).empty();
    };
    EXPECT_TRUE(UnregisterHotkey(window, ids[0]));
    EXPECT_TRUE(UnregisterHotkey(window, ids[1]));
    // Two of three registrations are gone, so the count is 1 and the window is still subclassed.
    EXPECT_TRUE(notifiedBy(ids[2]));
    // The caller names another window: the procedure still goes back onto the one
    // that was subclassed, and the stranger keeps its own.
    EXPECT_FALSE(UnregisterHotkey(stranger, ids[2]));  // the key is not the stranger's
    // The failed call still took the count from 1 to 0, and that took the forwarding procedure off
    // the window.
    EXPECT_FALSE(notifiedBy(ids[2]));
    g_received.clear();
    SendMessageA(stranger, WM_USER, 1, 2);
    EXPECT_EQ(ReceivedBy(stranger, WM_USER).size(), 1u);
    // Registering again subclasses again; identifiers go on from where they were.
    EXPECT_EQ(RegisterHotkey(window, receiver, 0, VK_F5), 33004);
    EXPECT_TRUE(notifiedBy(33004));
  });
}

// The count follows calls and not keys: two registrations make 2, the unknown identifier lowers it
// to 1, and unregistering the first key brings it to 0. Forwarding then stops although the second
// key is still registered.
TEST_F(HotkeyServiceTest, UnregisterReportsWhetherBothUnregisteringAndRestoringWorked) {
  RunAsProcess(desk, [&] {
    HWND window = MakeRecorder();
    HWND receiver = MakeRecorder();
    std::int32_t a = RegisterHotkey(window, receiver, 0, VK_F1);
    std::int32_t b = RegisterHotkey(window, receiver, 0, VK_F2);
    EXPECT_FALSE(
        UnregisterHotkey(window, 12345));      // never registered; the count drops all the same
    EXPECT_TRUE(UnregisterHotkey(window, a));  // the count reaches 0: restored as well
    g_received.clear();
    SendMessageA(window, WM_HOTKEY, b, 0);
    EXPECT_TRUE(ReceivedBy(receiver, kFeedbackMessage).empty());
    // The key still belongs to this window, so unregistering it succeeds even with the count
    // already at 0.
    EXPECT_TRUE(UnregisterHotkey(window, b));
  });
}

}  // namespace
}  // namespace vantrel::testing

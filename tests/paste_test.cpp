// Pressing F1-F10 puts the slot's text on the clipboard and sends Ctrl+V, and
// never sends Ctrl+V when the clipboard does not hold that text.
#include <string>

#include "desktop/controls.h"
#include "desktop/win32.h"
#include "clipboard_formats.h"
#include "injected_keys.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

class PasteTest : public ProgramTest {
 protected:
  // The Ctrl and V events the other program got (it also gets the key-up of the
  // hotkey itself, which the system does not swallow).
  std::vector<sim::InjectedKey> CtrlVReceivedByOtherProgram() const {
    std::vector<sim::InjectedKey> out;
    for (const sim::InjectedKey& key : desk.keysReceivedByOtherProgram()) {
      if (key.vk == VK_CONTROL || key.vk == 'V') out.push_back(key);
    }
    return out;
  }
  // The user works in another program and presses a key there.
  void PressInOtherProgram(BYTE key) {
    desk.activate(other_);
    desk.press(key);
  }
  void SetUp() override { other_ = desk.otherProgramWindow("Editor"); }
  HWND other_ = nullptr;
};

struct PasteCase {
  int key;
  std::string text;
};

void PrintTo(const PasteCase& c, std::ostream* os) {
  *os << "F" << c.key << ", " << c.text.size() << " bytes";
}

class PasteKeyTest : public PasteTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteKeyTest, TheKeyPastesItsOwnBoxByteForByte) {
  const PasteCase c = GetParam();
  desk.onIdle([&] {
    for (int key = 1; key <= 10; ++key)
      SetWindowTextA(Box(key), ("box " + std::to_string(key)).c_str());
    SetWindowTextA(Box(c.key), c.text.c_str());
    PressInOtherProgram(VK_F1 + c.key - 1);
  });
  ThenClose([&] {
    std::optional<std::vector<char>> block = desk.clipboardBlock(CF_TEXT);
    ASSERT_TRUE(block);
    std::vector<char> want(c.text.begin(), c.text.end());
    want.push_back('\0');
    EXPECT_EQ(*block, want);  // exactly length + 1 bytes
    EXPECT_EQ(desk.clipboardFormats(), PasteFormats(desk));
    // Owned by the main window, so the documented (strict) rule takes the text.
    EXPECT_EQ(desk.clipboardOwner(), Main());
    EXPECT_FALSE(desk.clipboardOpen());
    EXPECT_EQ(desk.injected(), kCtrlV);
    EXPECT_EQ(CtrlVReceivedByOtherProgram(), kCtrlV);
    EXPECT_TRUE(desk.beeps().empty());
    EXPECT_EQ(desk.memoryFaults(), 0);
  });
  EXPECT_EQ(Run(), 0);
  // The text not yet asked for in every format is kept until the clipboard
  // changes; at the end it is handed over for good.
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, PasteKeyTest,
                         ::testing::Values(PasteCase{1, "hello"},
                                           PasteCase{6, "top of the right column\r\nsecond line"},
                                           PasteCase{10, "\xD6\xD0\xCE\xC4 and \x81\x40"},
                                           PasteCase{3, std::string(100000, 'z')}));

// Remote desktop clients and virtual machine consoles forward keys by scan code:
// the Ctrl+V must carry the scan codes of the application's own layout, where
// the V key may sit elsewhere than in ours.
struct LayoutCase {
  const char* name;
  sim::KeyboardLayout ours;
  sim::KeyboardLayout theirs;
  WORD vScan;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PasteLayoutTest : public PasteTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PasteLayoutTest, TheCtrlVCarriesTheScanCodesOfTheApplicationsLayout) {
  const LayoutCase& c = GetParam();
  desk.onIdle([&] {
    desk.setKeyboardLayoutOf(Main(), c.ours);
    desk.setKeyboardLayoutOf(other_, c.theirs);
    SetWindowTextA(Box(1), "x");
    desk.clearCalls();
    PressInOtherProgram(VK_F1);
  });
  ThenClose([&] {
    EXPECT_EQ(desk.clipboardText(), "x");
    const std::vector<sim::InjectedKey> got = CtrlVReceivedByOtherProgram();
    EXPECT_EQ(got, kCtrlV);
    std::vector<WORD> scans;
    for (const sim::InjectedKey& key : got) scans.push_back(key.scan);
    EXPECT_EQ(scans, (std::vector<WORD>{0x1D, c.vScan, 0x1D, c.vScan}));
    int sends = 0;
    for (const sim::Call& call : desk.calls()) sends += call.fn == "SendInput";
    EXPECT_EQ(sends, 1);
    EXPECT_TRUE(desk.beeps().empty());
  });
  EXPECT_EQ(Run(), 0);
}

using Layout = sim::KeyboardLayout;
INSTANTIATE_TEST_SUITE_P(
    Layouts, PasteLayoutTest,
    ::testing::Values(LayoutCase{"Us", Layout::Us, Layout::Us, 0x2F},
                      LayoutCase{"DvorakApplication", Layout::Us, Layout::UsDvorak, 0x34},
                      LayoutCase{"DvorakOurs", Layout::UsDvorak, Layout::Us, 0x2F},
                      LayoutCase{"DvorakBoth", Layout::UsDvorak, Layout::UsDvorak, 0x34}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasteTest, TheClipboardIsWrittenAndClosedBeforeTheFirstKey) {
  desk.onIdle([&] {
    SetWindowTextA(Box(1), "x");
    desk.clearCalls();
    PressInOtherProgram(VK_F1);
  });
  ThenClose([&] {
    int closed = -1, setData = -1, firstKey = -1;
    const auto& calls = desk.calls();
    for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
      if (calls[i].fn == "SetClipboardData" && setData < 0) setData = i;
      if (calls[i].fn == "CloseClipboard" && closed < 0) closed = i;
      if (calls[i].fn == "SendInput" && firstKey < 0) firstKey = i;
    }
    ASSERT_GE(setData, 0);
    EXPECT_LT(setData, closed);
    EXPECT_LT(closed, firstKey);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(PasteTest, AnEmptyBoxPastesTheEmptyText) {
  desk.onIdle([&] {
    desk.otherProgramSetsClipboardText("previous");
    PressInOtherProgram(VK_F2);
  });
  ThenClose([&] {
    EXPECT_EQ(desk.clipboardBlock(CF_TEXT), std::vector<char>{'\0'});
    EXPECT_EQ(desk.injected(), kCtrlV);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(PasteTest, FeedbackThatMatchesNoSlotTouchesNothing) {
  desk.holdHotkey(0, VK_F4);  // slot F4 holds 0
  desk.onMessageBox([](const sim::MessageBoxInfo&) { return IDOK; });
  ThenClose([&] {
    SetWindowTextA(Box(4), "hidden slot");
    desk.otherProgramSetsClipboardText("mine");
    // 0 is the mark of a refused key, never an identifier; the others are no slot's.
    for (WPARAM id : {WPARAM{0}, WPARAM{33000}, WPARAM{33011}, static_cast<WPARAM>(-1)}) {
      desk.send(Child(kLabel1ChildId), kFeedbackMessage, id, 0);
    }
    // A WM_HOTKEY posted by anyone with the refused key's number reaches the label,
    // but no slot holds that number.
    desk.post(Main(), WM_HOTKEY, 33004, 0);
    // The refused key itself belongs to the program that holds it.
    PressInOtherProgram(VK_F4);
  });
  desk.onIdle([&] {
    EXPECT_EQ(desk.clipboardText(), "mine");
    EXPECT_TRUE(desk.injected().empty());
    EXPECT_TRUE(desk.beeps().empty());  // no paste was asked for: nothing to warn about
    desk.close(Main());
  });
  EXPECT_EQ(Run(), 0);
}

constexpr char kTheirs[] = "secret of another program";

struct ClipboardTrouble {
  const char* name;
  std::function<void(sim::Desktop&)> arrange;
  bool pasted;
  // What the clipboard holds afterwards; null: nothing.
  const char* clipboardAfter;
};

void PrintTo(const ClipboardTrouble& c, std::ostream* os) { *os << c.name; }

class PasteTroubleTest : public PasteTest,
                         public ::testing::WithParamInterface<ClipboardTrouble> {};

TEST_P(PasteTroubleTest, CtrlVIsSentOnlyWhenTheClipboardHoldsTheTextElseTheUserHearsIt) {
  const ClipboardTrouble& c = GetParam();
  desk.onIdle([&] {
    SetWindowTextA(Box(1), "fresh");
    desk.otherProgramSetsClipboardText(kTheirs);
    c.arrange(desk);
    PressInOtherProgram(VK_F1);
  });
  ThenClose([&] {
    desk.otherProgramClosesClipboard();
    if (c.clipboardAfter) {
      EXPECT_EQ(desk.clipboardText(), c.clipboardAfter);
    } else {
      EXPECT_EQ(desk.clipboardText(), std::nullopt);
    }
    if (c.pasted) {
      EXPECT_EQ(desk.injected(), kCtrlV);
      EXPECT_TRUE(desk.beeps().empty());
    } else {
      EXPECT_TRUE(desk.injected().empty());
      EXPECT_TRUE(CtrlVReceivedByOtherProgram().empty());
      // The warning sound, once, and nothing else: no box, the focus where it was.
      EXPECT_EQ(desk.beeps(), std::vector<UINT>{MB_ICONWARNING});
      EXPECT_TRUE(desk.messageBoxes().empty());
      EXPECT_EQ(desk.active(), other_);
    }
    EXPECT_EQ(desk.memoryFaults(), 0);
  });
  EXPECT_EQ(Run(), 0);
  // The text not yet asked for in every format is kept until the clipboard
  // changes; at the end it is handed over for good.
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Troubles, PasteTroubleTest,
    ::testing::Values(
        ClipboardTrouble{"HeldBriefly", [](sim::Desktop& d) { d.otherProgramOpensClipboard(30); },
                         true, "fresh"},
        // The other program's content stays where the clipboard was never opened.
        ClipboardTrouble{"HeldLong", [](sim::Desktop& d) { d.otherProgramOpensClipboard(-1); },
                         false, kTheirs},
        ClipboardTrouble{"AllocationFails", [](sim::Desktop& d) { d.failNextGlobalAlloc(); }, false,
                         kTheirs},
        ClipboardTrouble{"LockFails", [](sim::Desktop& d) { d.failNextGlobalLock(); }, false,
                         kTheirs},
        // Emptied, then refused the text: empty, and still nothing is pasted.
        ClipboardTrouble{"SetClipboardDataRefuses",
                         [](sim::Desktop& d) { d.failNextSetClipboardData(); }, false, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PasteTest, HeldLongTheOtherProgramsContentIsUntouchedAndTheWaitIsBounded) {
  desk.onIdle([&] {
    SetWindowTextA(Box(1), "fresh");
    desk.otherProgramSetsClipboardText("theirs");
    desk.otherProgramOpensClipboard(-1);
    const DWORD before = GetTickCount();
    PressInOtherProgram(VK_F1);
    desk.onIdle([&, before] {
      EXPECT_LE(GetTickCount() - before, 120u);
      desk.otherProgramClosesClipboard();
      EXPECT_EQ(desk.clipboardText(), "theirs");
      desk.close(Main());
    });
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(PasteTest, CtrlVIntoOneOfOurOwnBoxesPastesThere) {
  desk.onIdle([&] {
    SetWindowTextA(Box(2), "copied");
    SetFocus(Box(5));
    desk.press(VK_F2);
  });
  desk.onIdle([&] {
    EXPECT_EQ(desk.text(Box(5)), "copied");
    desk.close(Main());
  });
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace vantrel::testing

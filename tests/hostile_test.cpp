// What other programs may send the window: closing its children, floods of
// presses, input in the middle of a press, presses during its destruction.
// Whatever comes, the program keeps running, keeps every text, answers at once
// and pastes each press's own text where its key went down.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/form.h"
#include "app/slots.h"
#include "desktop/clipboard.h"
#include "desktop/paste_guard.h"
#include "desktop/win32.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

using Pastes = std::vector<std::optional<std::string>>;

const BYTE kKeys[kSlotCount] = {VK_F1, VK_F2, VK_F3, VK_F4, VK_F5,
                                VK_F6, VK_F7, VK_F8, VK_F9, VK_F10};

std::string TextOf(int key) { return "text of F" + std::to_string(key); }

// The longest a sender may wait: one press, every wait of it at its bound.
constexpr DWORD kOnePressMs = kReadPatienceMs + kOpenPatienceMs + kReaderPatienceMs;

class HostileTest : public ProgramTest {
 protected:
  explicit HostileTest(sim::Options options = {}) : ProgramTest(options) {}
  void SetUp() override { other_ = desk.otherProgramWindow("Editor"); }

  void FillBoxes() {
    for (int key = 1; key <= kSlotCount; ++key) SetWindowTextA(Box(key), TextOf(key).c_str());
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (int key = 1; key <= kSlotCount; ++key) texts.push_back(desk.text(Box(key)));
    return texts;
  }
  std::vector<std::string> Filled() const {
    std::vector<std::string> texts;
    for (int key = 1; key <= kSlotCount; ++key) texts.push_back(TextOf(key));
    return texts;
  }
  // The user, in the other program, presses the keys one after another; the
  // application reads each paste at once. A second later, `then` runs and the
  // window is closed (the presses a wait took run on the window's timer
  // meanwhile).
  template <typename Then>
  void PressEveryKeyThenClose(Then then) {
    desk.onIdle([this, then] {
      desk.activate(other_);
      for (BYTE key : kKeys) desk.press(key);
      desk.otherProgramAt(1000, [this, then] {
        then();
        desk.send(Main(), WM_CLOSE, 0, 0);
      });
    });
  }
  // The Ctrl+Vs the program sent: the V keys that went down.
  long CtrlVsSent() const {
    return std::count_if(desk.injected().begin(), desk.injected().end(),
                         [](const sim::InjectedKey& k) { return k.vk == 'V' && k.flags == 0; });
  }
  Pastes EveryText() const {
    Pastes pastes;
    for (int key = 1; key <= kSlotCount; ++key) pastes.push_back(TextOf(key));
    return pastes;
  }

  HWND other_ = nullptr;
};

// ---- Children told to close by another program stay, with their texts.

struct CloseCase {
  const char* name;
  bool posted;
  UINT message;
  WPARAM wParam;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseChildTest : public HostileTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseChildTest, EveryChildStaysAndEveryKeyPastesItsOwnText) {
  const CloseCase& c = GetParam();
  std::vector<HWND> children;
  desk.onIdle([&] {
    FillBoxes();
    children = desk.children(Main());
    ASSERT_EQ(children.size(), 22u);  // twelve controls and the boxes' ten key names
    for (HWND child : children) {
      if (c.posted) {
        desk.post(child, c.message, c.wParam, 0);
      } else {
        desk.send(child, c.message, c.wParam, 0);
      }
    }
  });
  // Closing the window itself still closes the program.
  PressEveryKeyThenClose([&] {
    EXPECT_EQ(desk.children(Main()), children);
    EXPECT_EQ(Texts(), Filled());
    EXPECT_EQ(desk.pastesOfOtherProgram(), EveryText());
    EXPECT_TRUE(desk.beeps().empty());
  });
  EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, CloseChildTest,
    ::testing::Values(CloseCase{"SentClose", false, WM_CLOSE, 0},
                      CloseCase{"PostedClose", true, WM_CLOSE, 0},
                      CloseCase{"SentSystemClose", false, WM_SYSCOMMAND, SC_CLOSE},
                      CloseCase{"PostedSystemClose", true, WM_SYSCOMMAND, SC_CLOSE}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A child gone anyway is one key that cannot paste.

struct GoneCase {
  const char* name;
  int childId;
  std::vector<int> pasting;  // the keys that still paste
};

void PrintTo(const GoneCase& c, std::ostream* os) { *os << c.name; }

class GoneChildTest : public HostileTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(GoneChildTest, OnlyItsKeyCannotPasteAndIsHeard) {
  const GoneCase& c = GetParam();
  desk.onIdle([&] {
    FillBoxes();
    DestroyWindow(Child(c.childId));
  });
  PressEveryKeyThenClose([&] {
    Pastes want;
    for (int key : c.pasting) want.push_back(TextOf(key));
    EXPECT_EQ(desk.pastesOfOtherProgram(), want);
    EXPECT_EQ(desk.beeps().size(), kSlotCount - c.pasting.size());
    EXPECT_TRUE(desk.messageBoxes().empty());
  });
  EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, GoneChildTest,
    ::testing::Values(GoneCase{"BoxOfF3", kSlotBoxChildIds[2], {1, 2, 4, 5, 6, 7, 8, 9, 10}},
                      GoneCase{"BoxOfF6", kSlotBoxChildIds[5], {1, 2, 3, 4, 5, 7, 8, 9, 10}},
                      GoneCase{
                          "KeyNameOfF3", kSlotBoxChildIds[2] + 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      GoneCase{"SecondLabel", kLabel2ChildId, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      // The first label receives every key's notification.
                      GoneCase{"FirstLabel", kLabel1ChildId, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Floods of presses: the window answers, its timer runs, closing ends it.

struct FloodCase {
  const char* name;
  bool toLabel;  // the labels' notification; else WM_HOTKEY to the window
  bool posted;
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

constexpr DWORD kFloodMs = 2000;
constexpr DWORD kAskAtMs = 1000;

class FloodTest : public HostileTest, public ::testing::WithParamInterface<FloodCase> {
 protected:
  // Wine: the fast keys keep the main window's timer running through the flood.
  FloodTest() : HostileTest({.wine = true}) {}

  // Another program sends or posts F1's press every millisecond for kFloodMs,
  // starting once the boxes are filled; `meanwhile` schedules more of it.
  template <typename Meanwhile>
  void Flood(Meanwhile meanwhile) {
    desk.onIdle([this, meanwhile] {
      FillBoxes();
      desk.activate(other_);
      const FloodCase& c = GetParam();
      const HWND target = c.toLabel ? Child(kLabel1ChildId) : Main();
      const UINT message = c.toLabel ? kFeedbackMessage : WM_HOTKEY;
      const auto id = static_cast<WPARAM>(SlotHotkey(0));
      for (DWORD at = 0; at < kFloodMs; ++at) {
        desk.otherProgramAt(at, [this, c, target, message, id] {
          if (c.posted) {
            desk.post(target, message, id, 0);
            return;
          }
          const DWORD before = desk.now();
          desk.send(target, message, id, 0);
          longestSend_ = std::max(longestSend_, desk.now() - before);
        });
      }
      meanwhile();
    });
  }

  DWORD longestSend_ = 0;
};

TEST_P(FloodTest, TheWindowAnswersAtOnceAndItsTimerRuns) {
  desk.otherProgramReadsAfter(20);  // a busy application
  std::optional<DWORD> answeredAfter;
  std::string answer;
  int timersAtAsk = 0;
  auto timers = [&] {
    return static_cast<int>(std::count_if(
        desk.deliveries().begin(), desk.deliveries().end(),
        [&](const sim::Delivery& d) { return d.hwnd == Main() && d.message == WM_TIMER; }));
  };
  Flood([&] {
    DWORD due = desk.now() + kAskAtMs;
    desk.otherProgramAt(kAskAtMs, [&, due] {
      char text[64] = {};
      desk.send(Box(2), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
      answer = text;
      answeredAfter = desk.now() - due;
      timersAtAsk = timers();
    });
    desk.otherProgramAt(kFloodMs, [&] { EXPECT_GT(timers(), timersAtAsk); });
  });
  // After the flood, the user's own press pastes its text.
  desk.onIdle([&] { desk.advance(kOnePressMs); });
  desk.onIdle([&] {
    desk.press(VK_F2);
    desk.advance(kRunTimerMs);
  });
  desk.onIdle([&] { desk.advance(kOnePressMs); });
  ThenClose([&] {
    ASSERT_TRUE(answeredAfter.has_value());
    EXPECT_LE(*answeredAfter, 100u);
    EXPECT_EQ(answer, TextOf(2));
    EXPECT_LE(longestSend_, kOnePressMs);
    EXPECT_EQ(Texts(), Filled());
    ASSERT_FALSE(desk.pastesOfOtherProgram().empty());
    EXPECT_EQ(desk.pastesOfOtherProgram().back(), TextOf(2));
  });
  EXPECT_EQ(Run(), 0);
}

struct FloodEndCase {
  FloodCase flood;
  UINT message;  // posted half-way: WM_CLOSE to the window, or WM_QUIT
};

void PrintTo(const FloodEndCase& c, std::ostream* os) {
  *os << c.flood.name << (c.message == WM_QUIT ? "Quit" : "Close");
}

class FloodEndTest : public HostileTest, public ::testing::WithParamInterface<FloodEndCase> {};

TEST_P(FloodEndTest, APostedCloseOrQuitEndsItWithinHalfASecond) {
  const FloodEndCase& c = GetParam();
  desk.otherProgramReadsAfter(20);
  DWORD postedAt = 0;
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(other_);
    const HWND target = c.flood.toLabel ? Child(kLabel1ChildId) : Main();
    const UINT message = c.flood.toLabel ? kFeedbackMessage : WM_HOTKEY;
    const auto id = static_cast<WPARAM>(SlotHotkey(0));
    for (DWORD at = 0; at < kFloodMs; ++at) {
      desk.otherProgramAt(at, [this, &c, target, message, id] {
        if (c.flood.posted) {
          desk.post(target, message, id, 0);
        } else {
          desk.send(target, message, id, 0);
        }
      });
    }
    desk.otherProgramAt(kAskAtMs, [&] {
      postedAt = desk.now();
      desk.post(Main(), c.message, 0, 0);
    });
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_LE(desk.now() - postedAt, 500u);
}

// Sent floods. A posted press is a press the user may have made: every one is
// pasted, in order, and a flood of them takes as long as its pastes (the
// window answering meanwhile).
constexpr FloodCase kFloods[] = {{"SentHotkeys", false, false}, {"SentNotifications", true, false}};

INSTANTIATE_TEST_SUITE_P(Hostile, FloodTest, ::testing::ValuesIn(kFloods),
                         [](const auto& info) { return std::string(info.param.name); });

// Posted floods: the close comes behind hundreds of presses, each waiting
// 20 ms for the read of the one before.
constexpr FloodCase kPostedFloods[] = {{"PostedHotkeys", false, true},
                                       {"PostedNotifications", true, true}};

INSTANTIATE_TEST_SUITE_P(Hostile, FloodEndTest,
                         ::testing::Values(FloodEndCase{kFloods[0], WM_CLOSE},
                                           FloodEndCase{kFloods[1], WM_CLOSE},
                                           FloodEndCase{kFloods[0], WM_QUIT},
                                           FloodEndCase{kFloods[1], WM_QUIT},
                                           FloodEndCase{kPostedFloods[0], WM_CLOSE},
                                           FloodEndCase{kPostedFloods[1], WM_CLOSE},
                                           FloodEndCase{kPostedFloods[0], WM_QUIT},
                                           FloodEndCase{kPostedFloods[1], WM_QUIT}),
                         [](const auto& info) {
                           return std::string(info.param.flood.name) +
                                  (info.param.message == WM_QUIT ? "Quit" : "Close");
                         });

// A WM_QUIT another program posts ends the message loop with the window still
// there; the application has not read the last paste yet. The text must outlive
// the process, as it does when the window is closed.
TEST_F(HostileTest, AQuitPostedFromOutsideLeavesTheUnreadPasteOnTheClipboard) {
  desk.otherProgramReadsAfter(1000);
  desk.onIdle([&] {
    SetWindowTextA(Box(1), "unread");
    desk.activate(other_);
    desk.press(VK_F1);
    desk.otherProgramAt(50, [&] { desk.post(Main(), WM_QUIT, 0, 0); });
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(desk.messageBoxes().empty());
  EXPECT_EQ(desk.clipboardText(), "unread");
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
}

// ---- Input that would close the window or start a modal loop waits for the
// press in hand to be done.

struct InputCase {
  const char* name;
  std::vector<BYTE> chord;
};

void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

class InputInsideAWaitTest : public HostileTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputInsideAWaitTest, ThePressFinishesThenTheInputIsTaken) {
  desk.otherProgramReadsAfter(100);
  bool alive = false;
  desk.onIdle([&] {
    FillBoxes();
    SetFocus(Box(5));  // the keys go to Vantrel's window, which closes on them
    desk.activate(other_);
    desk.press(VK_F1);
    desk.press(VK_F2);
    desk.whileProgramWaits(10, [&] {
      desk.activate(Main());
      const std::vector<BYTE>& chord = GetParam().chord;
      for (BYTE key : chord) desk.keyDown(key);
      for (auto key = chord.rbegin(); key != chord.rend(); ++key) desk.keyUp(*key);
      desk.activate(other_);
    });
    desk.whileProgramWaits(50, [&] { alive = desk.exists(Main()); });
  });
  // The window closes once the press is done; no idle step is left for it.
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(alive);
  // Both Ctrl+Vs went out; the second text stays on the clipboard.
  EXPECT_EQ(CtrlVsSent(), 2);
  EXPECT_EQ(desk.clipboardText(), TextOf(2));
  EXPECT_TRUE(desk.beeps().empty());
}

INSTANTIATE_TEST_SUITE_P(Hostile, InputInsideAWaitTest,
                         ::testing::Values(InputCase{"Esc", {VK_ESCAPE}},
                                           InputCase{"AltF4", {VK_MENU, VK_F4}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The right window: a press goes to the window its key went down in, or
// nowhere, even while the press before waits.

TEST_F(HostileTest, APressGoesToTheWindowItsKeyWentDownIn) {
  const HWND mail = desk.otherProgramWindow("Mail");
  desk.otherProgramReadsAfter(100);
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(other_);
    desk.press(VK_F1);
    desk.press(VK_F2);
    // While F2 waits for F1's paste to be read: F3 in the editor, then the
    // user switches to the mail window and presses F4 there.
    desk.whileProgramWaits(5, [&] { desk.press(VK_F3); });
    desk.whileProgramWaits(10, [&] {
      desk.activate(mail);
      desk.press(VK_F4);
      desk.otherProgramAt(1000, [&] { desk.close(Main()); });
    });
  });
  EXPECT_EQ(Run(), 0);
  // F2 and F3 went down in the editor, which is no longer in front when their
  // turn comes: nothing pasted, in the editor or the mail, and each is heard.
  // F4 went down in the mail window: it pastes there.
  EXPECT_EQ(desk.pastesOfOtherProgram(), (Pastes{TextOf(1), TextOf(4)}));
  EXPECT_EQ(desk.beeps(), (std::vector<UINT>{MB_ICONWARNING, MB_ICONWARNING}));
  EXPECT_EQ(desk.clipboardText(), TextOf(4));
}

// A wait takes the presses that come while it waits only as far as nothing
// else posted is due before them: what another program posted behind them (a
// WM_CLOSE here) is handled after they are done, as the queue has it, when
// they are done within kCloseGraceMs.
TEST_F(HostileTest, WhatIsPostedBehindPressesWaitsForThem) {
  desk.otherProgramReadsAfter(100);
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(other_);
    for (int key = 0; key < 3; ++key) {
      desk.post(Child(kLabel1ChildId), kFeedbackMessage, static_cast<WPARAM>(SlotHotkey(key)), 0);
    }
    desk.post(Main(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(Run(), 0);
  // Three Ctrl+Vs; the last text stays on the clipboard, read or not.
  EXPECT_EQ(CtrlVsSent(), 3);
  EXPECT_EQ(desk.clipboardText(), TextOf(3));
  EXPECT_TRUE(desk.beeps().empty());
}

// An application that reads late holds the press after it in its wait: a close
// posted behind them is not held longer than kCloseGraceMs, a close posted to a
// box before it notwithstanding. The press in its wait is given up, and heard;
// the one behind it goes with the window.
TEST_F(HostileTest, AClosePostedBehindPressesIsHeldNoLongerThanItsGrace) {
  desk.otherProgramReadsAfter(1000);
  DWORD postedAt = 0;
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(other_);
    postedAt = desk.now();
    for (int key = 0; key < 3; ++key) {
      desk.post(Child(kLabel1ChildId), kFeedbackMessage, static_cast<WPARAM>(SlotHotkey(key)), 0);
    }
    desk.post(Box(2), WM_CLOSE, 0, 0);
    desk.post(Main(), WM_CLOSE, 0, 0);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_GE(desk.now() - postedAt, kCloseGraceMs);
  EXPECT_LE(desk.now() - postedAt, kCloseGraceMs + 50);
  EXPECT_EQ(CtrlVsSent(), 1);
  EXPECT_EQ(desk.clipboardText(), TextOf(1));
  EXPECT_EQ(desk.beeps(), (std::vector<UINT>{MB_ICONWARNING}));
}

// ---- Nothing runs inside shutdown: the last paste stays on the clipboard.

TEST_F(HostileTest, APressSentWhileTheWindowHandsItsTextOverIsNotRun) {
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(other_);
    desk.press(VK_F1);
  });
  desk.onIdle([&] {
    // A reader holds the clipboard as the window closes: the hand-over waits
    // for it, and another program sends F2's press meanwhile.
    desk.otherProgramOpensClipboard(30);
    desk.whileProgramWaits(5, [&] {
      desk.send(Main(), WM_HOTKEY, static_cast<WPARAM>(SlotHotkey(1)), MAKELPARAM(0, VK_F2));
    });
    desk.close(Main());
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(desk.clipboardText(), TextOf(1));
  EXPECT_EQ(desk.pastesOfOtherProgram(), (Pastes{TextOf(1)}));
}

}  // namespace
}  // namespace vantrel::testing

// Presses faster than the application in front reads its pastes. That application
// reads the clipboard once per Ctrl+V, when its thread gets to the V, which is
// after Vantrel has handled every press already waiting in its queue.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/slots.h"
#include "desktop/paste_guard.h"
#include "desktop/win32.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

using Pastes = std::vector<std::optional<std::string>>;

class RaceTest : public ProgramTest {
 protected:
  explicit RaceTest(sim::Options options = {}) : ProgramTest(options) {}
  void SetUp() override { other_ = desk.otherProgramWindow("Editor"); }

  // The boxes of F1-F3 hold "one", "two", "three"; the user, in the other
  // program, presses the keys in one burst, then does `then` (where the
  // user's later steps are timed from the burst).
  void PressInOneBurst(std::vector<BYTE> keys, std::function<void()> then = {}) {
    desk.onIdle([this, keys, then] {
      SetWindowTextA(Box(1), "one");
      SetWindowTextA(Box(2), "two");
      SetWindowTextA(Box(3), "three");
      desk.activate(other_);
      for (BYTE key : keys) desk.press(key);
      if (then) then();
    });
  }

  int CtrlVsSent() const {
    int n = 0;
    for (const sim::InjectedKey& key : desk.injected()) n += key.vk == 'V' && key.flags == 0;
    return n;
  }

  // How often the other program got F2 going down as a key of its own.
  int F2sReceivedByOtherProgram() const {
    int n = 0;
    for (const sim::InjectedKey& key : desk.keysReceivedByOtherProgram()) {
      n += key.vk == VK_F2 && key.flags == 0;
    }
    return n;
  }

  HWND other_ = nullptr;
};

// Wine, where the user's keys can come between the events of one SendInput call.
class WineRaceTest : public RaceTest {
 protected:
  WineRaceTest() : RaceTest({.wine = true}) {}
};

struct BurstCase {
  const char* name;
  DWORD readsAfterMs;  // how long the application takes to get to a Ctrl+V
  Pastes pasted;
};

class BurstTest : public RaceTest, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(BurstTest, EachPasteBringsItsOwnBox) {
  desk.otherProgramReadsAfter(GetParam().readsAfterMs);
  PressInOneBurst({VK_F1, VK_F2, VK_F3});
  desk.onIdle([&] { desk.advance(2 * (kReadPatienceMs + GetParam().readsAfterMs)); });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), GetParam().pasted);
    EXPECT_EQ(CtrlVsSent(), 3);
    EXPECT_EQ(desk.memoryFaults(), 0);
  });
  EXPECT_EQ(Run(), 0);
  // The text not yet asked for in every format is kept until the clipboard
  // changes; at the end it is handed over for good.
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Race, BurstTest,
    ::testing::Values(
        // Each press waits until the text before it was asked for.
        BurstCase{"Waiting", 0, {"one", "two", "three"}},
        BurstCase{"WaitingForABusyApplication", 300, {"one", "two", "three"}},
        // What the wait prevents: an application slower than its bound
        // gets to each Ctrl+V after the next press rewrote the clipboard.
        BurstCase{"ReadLaterThanTheBound", kReadPatienceMs + 100, {"two", "three", "three"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The user presses F2 while the Ctrl+V of F3 goes in, and the system lets it in
// between its events, as Wine does: with our Ctrl down it is Ctrl+F2.
struct BetweenCase {
  const char* name;
  bool afterF1;          // F1 was pasted moments before
  DWORD late;            // F3 is handled this long after its key went down
  bool ctrlF2Elsewhere;  // another program holds Ctrl+F2
  Pastes pasted;
  bool f2ReachesApplication;
};

class BetweenTest : public WineRaceTest, public ::testing::WithParamInterface<BetweenCase> {};

TEST_P(BetweenTest, AKeyBetweenTheEventsOfACtrlVPastesWhenKeysComeFast) {
  const BetweenCase& c = GetParam();
  if (c.ctrlF2Elsewhere) desk.holdHotkey(MOD_CONTROL, VK_F2);
  PressInOneBurst(c.afterF1 ? std::vector<BYTE>{VK_F1} : std::vector<BYTE>{});
  desk.onIdle([&] {
    desk.pressBetweenNextInjectedEvents(VK_F2);
    desk.press(VK_F3);
    desk.advance(c.late);
  });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), c.pasted);
    EXPECT_EQ(F2sReceivedByOtherProgram(), c.f2ReachesApplication ? 1 : 0);
  });
  EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Race, BetweenTest,
    ::testing::Values(
        // Keys that do not come fast: Ctrl+F2 is left to the application.
        BetweenCase{"LonePress", false, 0, false, {"three"}, true},
        BetweenCase{"LonePressHandledLate", false, kLatePressMs, false, {"three", "two"}, false},
        BetweenCase{"PressAfterAPaste", true, 0, false, {"one", "three", "two"}, false},
        // What another program holds stays theirs; the other keys still paste.
        BetweenCase{"CtrlF2HeldElsewhere", true, 0, true, {"one", "three"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Windows keeps our events together: the user's Ctrl+F1-F10 are the
// applications' own even while keys come fast.
TEST_F(RaceTest, OnWindowsCtrlFunctionKeysStayTheApplicationsWhileKeysComeFast) {
  PressInOneBurst({VK_F1, VK_F3});
  desk.onIdle([&] { desk.press({VK_CONTROL, VK_F2}); });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), (Pastes{"one", "three"}));
    EXPECT_EQ(F2sReceivedByOtherProgram(), 1);
    EXPECT_TRUE(desk.calls("RegisterHotKey").size() <= 10u);  // the ten keys, no more
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(WineRaceTest, CtrlFunctionKeysAreGivenBackWhenKeysStopComingFast) {
  PressInOneBurst({VK_F1, VK_F3}, [&] {
    // Within the run: pastes.
    desk.whileProgramWaits(kRunGapMs / 2, [&] { desk.press({VK_CONTROL, VK_F2}); });
  });
  desk.onIdle([&] { desk.advance(2 * kRunGapMs); });      // the run is over
  desk.onIdle([&] { desk.press({VK_CONTROL, VK_F2}); });  // the application's own
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), (Pastes{"one", "three", "two"}));
    EXPECT_EQ(F2sReceivedByOtherProgram(), 1);
  });
  EXPECT_EQ(Run(), 0);
}

// A slow application: the second F1 waits for the read of F3's paste. Inside
// that wait, after the run's gap, a modal loop dispatches the fast-key timer,
// and the user presses Ctrl+F2: the press under way keeps Ctrl+F1-F10, so
// Ctrl+F2 still pastes, after it.
TEST_F(WineRaceTest, TheFastKeysStayForTheWholeOfAPress) {
  constexpr DWORD kReadsAfter = kRunGapMs + 150;
  desk.otherProgramReadsAfter(kReadsAfter);
  // F3 pastes once F1's paste is read; the second F1 comes right after.
  PressInOneBurst({VK_F1, VK_F3}, [&] {
    desk.whileProgramWaits(kReadsAfter + 1, [&] {
      desk.whileProgramWaits(kRunGapMs + 50, [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        desk.press({VK_CONTROL, VK_F2});
      });
      desk.press(VK_F1);
    });
  });
  desk.onIdle([&] { desk.advance(kReadPatienceMs); });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), (Pastes{"one", "three", "one", "two"}));
    EXPECT_EQ(F2sReceivedByOtherProgram(), 0);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(RaceTest, ASlowReaderStillGetsEveryTextInOrder) {
  constexpr DWORD kReadsAfter = kReadPatienceMs - 100;
  desk.otherProgramReadsAfter(kReadsAfter);
  DWORD start = 0;
  DWORD burstDone = 0;
  desk.onIdle([&] { start = desk.now(); });
  PressInOneBurst({VK_F3, VK_F1, VK_F2});
  desk.onIdle([&] {
    burstDone = desk.now();
    desk.advance(kReadPatienceMs);  // the last one is read too
  });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), (Pastes{"three", "one", "two"}));
    // Each of the two later presses waited for the read before it, and no
    // longer: neither waited out its bound. The program settles once the
    // last paste is read too.
    EXPECT_LT(burstDone - start, 2 * kReadPatienceMs + kReadsAfter);
  });
  EXPECT_EQ(Run(), 0);
}

// An application that never reads holds the next press back for the bound, and
// the press goes within one tick of the system timer after it.
struct NeverReadsCase {
  const char* name;
  DWORD timerTick;
};

void PrintTo(const NeverReadsCase& c, std::ostream* os) { *os << c.name; }

class NeverReadsTest : public RaceTest, public ::testing::WithParamInterface<NeverReadsCase> {};

TEST_P(NeverReadsTest, TheNextPressIsHeldBackForABoundedTime) {
  const DWORD tick = GetParam().timerTick;
  desk.setTimerTick(tick);
  desk.otherProgramReadsAfter(INFINITE);
  DWORD start = 0;
  desk.onIdle([&] { start = desk.now(); });
  PressInOneBurst({VK_F1, VK_F2});
  ThenClose([&] {
    EXPECT_EQ(CtrlVsSent(), 2);
    EXPECT_GE(desk.now() - start, kReadPatienceMs);
    EXPECT_LE(desk.now() - start, kReadPatienceMs + tick);
    // Nothing was asked for: the first promise went when the second was made.
    EXPECT_TRUE(desk.pastesOfOtherProgram().empty());
    EXPECT_EQ(desk.liveProgramBlocks(), 1);  // the second text, kept for its reader
  });
  EXPECT_EQ(Run(), 0);
  // Closing handed the promised text over: it outlives the program.
  EXPECT_EQ(desk.clipboardText(), "two");
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Race, NeverReadsTest,
                         ::testing::Values(NeverReadsCase{"FineTimer", 1},
                                           // Windows' default resolution.
                                           NeverReadsCase{"CoarseTimer", 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// While F2 waits for the application to read F1's paste, F3 comes into the
// program inside that wait: a modal loop of the system's (a context menu, the
// window menu, a drag of the caption, started by input the wait served)
// dispatches every posted message, the WM_HOTKEY of F3 among them; or another
// program sends the press. F3 is handled once F2 is done.
struct InsideWaitCase {
  const char* name;
  bool sent;  // another program sends F3's notification; else a modal loop dispatches it
};

void PrintTo(const InsideWaitCase& c, std::ostream* os) { *os << c.name; }

class InsideWaitTest : public RaceTest, public ::testing::WithParamInterface<InsideWaitCase> {};

TEST_P(InsideWaitTest, APressArrivingInsideAWaitPastesAfterThePressBefore) {
  desk.otherProgramReadsAfter(100);  // a busy application
  PressInOneBurst({VK_F1, VK_F2}, [&] {
    desk.whileProgramWaits(10, [&] {
      if (GetParam().sent) {
        desk.send(Child(kLabel1ChildId), kFeedbackMessage, static_cast<WPARAM>(SlotHotkey(2)), 0);
        return;
      }
      desk.press(VK_F3);
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    });
  });
  desk.onIdle([&] { desk.advance(kReadPatienceMs); });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), (Pastes{"one", "two", "three"}));
    EXPECT_EQ(CtrlVsSent(), 3);
    EXPECT_TRUE(desk.beeps().empty());
  });
  EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Race, InsideWaitTest,
                         ::testing::Values(InsideWaitCase{"ModalLoop", false},
                                           InsideWaitCase{"SentByAnotherProgram", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A program that floods the window with presses while one waits: the window
// keeps as many as a hand could make meanwhile, pastes them in order, and
// refuses the rest, heard once for the flood, instead of staying busy for as
// long as the flood would take.
TEST_F(RaceTest, AFloodOfPressesInsideAWaitIsBounded) {
  constexpr int kSent = 40;
  constexpr int kKept = 16;
  desk.otherProgramReadsAfter(100);
  PressInOneBurst({VK_F1, VK_F2}, [&] {
    desk.whileProgramWaits(10, [&] {
      for (int i = 0; i < kSent; ++i) {
        desk.send(Child(kLabel1ChildId), kFeedbackMessage, static_cast<WPARAM>(SlotHotkey(2)), 0);
      }
    });
  });
  desk.onIdle([&] { desk.advance(kReadPatienceMs); });
  ThenClose([&] {
    Pastes want{"one", "two"};
    want.insert(want.end(), kKept, std::string("three"));
    EXPECT_EQ(desk.pastesOfOtherProgram(), want);
    EXPECT_EQ(CtrlVsSent(), 2 + kKept);
    EXPECT_EQ(desk.beeps().size(), 1u);
  });
  EXPECT_EQ(Run(), 0);
}

// The user presses more keys while one press waits than a wait keeps: the
// wait keeps sixteen and the rest stay queued. Each of those, taken in its
// turn, makes room by running the oldest waiting; the wait of that one keeps
// no more meanwhile. Every press pastes, in the order of its key.
TEST_F(RaceTest, MorePressesThanAWaitKeepsAllPasteInOrder) {
  constexpr int kPresses = 20;
  const BYTE keys[] = {VK_F1, VK_F2, VK_F3};
  const char* texts[] = {"one", "two", "three"};
  std::vector<BYTE> burst;
  Pastes want;
  for (int i = 0; i < kPresses; ++i) {
    burst.push_back(keys[i % 3]);
    want.emplace_back(texts[i % 3]);
  }
  desk.otherProgramReadsAfter(100);
  PressInOneBurst(burst);
  desk.onIdle([&] { desk.advance(kReadPatienceMs); });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), want);
    EXPECT_TRUE(desk.beeps().empty());
  });
  EXPECT_EQ(Run(), 0);
}

// The press before was made weeks ago, with GetTickCount about to go round
// then: the count of its end lies more than 2^31 ms back, or past the wrap.
struct LongGapCase {
  const char* name;
  std::uint64_t gapMs;
};

void PrintTo(const LongGapCase& c, std::ostream* os) { *os << c.name; }

class LongGapTest : public RaceTest, public ::testing::WithParamInterface<LongGapCase> {};

TEST_P(LongGapTest, TheNextPressPastesInTheWindowInFront) {
  constexpr std::uint64_t kWrap = std::uint64_t{1} << 32;
  const HWND later = desk.otherProgramWindow("Mail");
  desk.onIdle([&] { desk.advance(kWrap - desk.now() - 2000); });
  PressInOneBurst({VK_F1});
  desk.onIdle([&] {
    desk.advance(GetParam().gapMs);
    desk.activate(later);
    desk.press(VK_F2);
  });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), (Pastes{"one", "two"}));
    EXPECT_TRUE(desk.beeps().empty());
  });
  EXPECT_EQ(Run(), 0);
}

constexpr std::uint64_t kDayMs = 24 * 60 * 60 * 1000;

INSTANTIATE_TEST_SUITE_P(
    Race, LongGapTest,
    ::testing::Values(LongGapCase{"TwentyFiveDays", 25 * kDayMs},
                      LongGapCase{"FortyNinePointSevenDays", 497 * kDayMs / 10},
                      LongGapCase{"FortyNinePointSevenDaysAndASecond", 497 * kDayMs / 10 + 1000},
                      // The count has come round to where it was.
                      LongGapCase{"ExactlyTheWrap", std::uint64_t{1} << 32}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaceTest, AnotherProgramsCopyEndsThePromiseAndTheWait) {
  desk.otherProgramReadsAfter(INFINITE);
  DWORD start = 0;
  PressInOneBurst({VK_F1});
  desk.onIdle([&] {
    desk.otherProgramSetsClipboardText("theirs");
    EXPECT_EQ(desk.liveProgramBlocks(), 0);  // our promised block is freed
    start = desk.now();
    desk.press(VK_F2);
  });
  ThenClose([&] {
    // Nobody could read the first text any more: the press did not wait for it.
    EXPECT_LT(desk.now() - start, kReadPatienceMs);
    EXPECT_EQ(CtrlVsSent(), 2);
    EXPECT_EQ(desk.clipboardText(), "two");
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(RaceTest, ABurstIntoOwnBoxPastesEachTextInOrderWithoutWaitingOutTheBound) {
  DWORD start = 0;
  desk.onIdle([&] {
    SetWindowTextA(Box(1), "one");
    SetWindowTextA(Box(2), "two");
    SetFocus(Box(3));
    start = desk.now();
    desk.press(VK_F1);
    desk.press(VK_F2);
  });
  ThenClose([&] {
    // The box reads each paste when its Ctrl+V comes in, which the wait hands on.
    EXPECT_EQ(desk.text(Box(3)), "onetwo");
    EXPECT_LT(desk.now() - start, kReadPatienceMs);
  });
  EXPECT_EQ(Run(), 0);
  // The text not yet asked for in every format is kept until the clipboard
  // changes; at the end it is handed over for good.
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
}

}  // namespace
}  // namespace vantrel::testing

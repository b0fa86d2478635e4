// The clipboard and keystroke services on their own.
#include <string>

#include "desktop/clipboard.h"
#include "desktop/keystrokes.h"
#include "desktop/win32.h"
#include "injected_keys.h"
#include "recorder.h"

namespace vantrel::testing {
namespace {

TEST(SetClipboardText, PutsExactlyTheBytesAndTheirZeroAsTextOnly) {
  for (const std::string& text :
       {std::string(), std::string("a\r\nb"), std::string("\xB0\xA1\xB0")}) {
    sim::Desktop desk;
    bool ok = false;
    HWND owner = nullptr;
    RunAsProcess(desk, [&] {
      owner = MakeRecorder();
      ok = SetClipboardText(owner, text.c_str());
    });
    EXPECT_TRUE(ok);
    // Opened with the window, so the window owns what it wrote.
    EXPECT_EQ(desk.clipboardOwner(), owner);
    std::vector<char> want(text.begin(), text.end());
    want.push_back('\0');
    EXPECT_EQ(desk.clipboardBlock(CF_TEXT), want);
    EXPECT_EQ(desk.clipboardFormats(), std::vector<UINT>{CF_TEXT});
    EXPECT_EQ(desk.clipboardWrites(), 1);
    // One moveable, zero-initialised block of exactly length + 1 bytes.
    std::vector<sim::Call> allocations = desk.calls("GlobalAlloc");
    ASSERT_EQ(allocations.size(), 1u);
    EXPECT_EQ(allocations[0].args[0], GMEM_MOVEABLE | GMEM_ZEROINIT);
    EXPECT_EQ(allocations[0].args[1], static_cast<intptr_t>(text.size() + 1));
    EXPECT_FALSE(desk.clipboardOpen());
    EXPECT_EQ(desk.liveProgramBlocks(), 0);
  }
}

TEST(SetClipboardText, FailureLeavesTheClipboardAsItWasAndFreesTheBlock) {
  const std::function<void(sim::Desktop&)> troubles[] = {
      [](sim::Desktop& d) { d.otherProgramOpensClipboard(-1); },
      [](sim::Desktop& d) { d.failNextGlobalAlloc(); },
      [](sim::Desktop& d) { d.failNextGlobalLock(); },
  };
  for (const auto& trouble : troubles) {
    sim::Desktop desk;
    desk.otherProgramSetsClipboardText("before");
    trouble(desk);
    bool ok = true;
    RunAsProcess(desk, [&] { ok = SetClipboardText(MakeRecorder(), "after"); });
    desk.otherProgramClosesClipboard();
    EXPECT_FALSE(ok);
    EXPECT_EQ(desk.clipboardText(), "before");
    EXPECT_EQ(desk.liveProgramBlocks(), 0);
    EXPECT_EQ(desk.memoryFaults(), 0);
  }
}

TEST(SetClipboardText, ARefusedBlockIsReportedAndFreed) {
  sim::Desktop desk;
  desk.failNextSetClipboardData();
  bool ok = true;
  RunAsProcess(desk, [&] { ok = SetClipboardText(MakeRecorder(), "text"); });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(desk.clipboardOpen());
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
  EXPECT_EQ(desk.memoryFaults(), 0);
}

// A window that is gone cannot own the clipboard: the clipboard is opened without
// one, and the system then does what it documents for that, refusing the text.
TEST(SetClipboardText, AnOwnerThatIsGoneCountsAsNone) {
  sim::Desktop desk;
  desk.otherProgramSetsClipboardText("before");
  bool ok = true;
  RunAsProcess(desk, [&] {
    HWND gone = MakeRecorder();
    DestroyWindow(gone);
    desk.clearCalls();
    ok = SetClipboardText(gone, "text");
  });
  const std::vector<sim::Call> opens = desk.calls("OpenClipboard");
  ASSERT_EQ(opens.size(), 1u);  // no retries: the open itself succeeds
  EXPECT_EQ(opens[0].args[0], 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(desk.clipboardText(), std::nullopt);  // emptied, then refused
  EXPECT_EQ(desk.clipboardOwner(), nullptr);
  EXPECT_FALSE(desk.clipboardOpen());
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
  EXPECT_EQ(desk.memoryFaults(), 0);
}

// Only an owner can keep a promise: offered without a live window, the text is
// refused before the clipboard is emptied, whether or not the system would take a
// promise nobody owns.
TEST(OfferClipboardText, WithoutAnOwnerNothingIsPromisedAndNothingIsEmptied) {
  for (const bool strict : {true, false}) {
    for (const bool gone : {true, false}) {
      SCOPED_TRACE(std::string(strict ? "strict" : "lenient") + (gone ? ", gone" : ", none"));
      sim::Desktop desk;
      desk.setStrictNullOwnerClipboard(strict);
      desk.otherProgramSetsClipboardText("before");
      bool ok = true;
      RunAsProcess(desk, [&] {
        HWND owner = nullptr;
        if (gone) {
          owner = MakeRecorder();
          DestroyWindow(owner);
        }
        ok = OfferClipboardText(owner, "text", 4);
      });
      EXPECT_FALSE(ok);
      EXPECT_EQ(desk.clipboardText(), "before");
      EXPECT_FALSE(desk.clipboardOpen());
      EXPECT_EQ(desk.liveProgramBlocks(), 0);
      EXPECT_EQ(desk.memoryFaults(), 0);
    }
  }
}

// Another program holds the clipboard; the wait for it is bounded in time, not in
// tries, however coarse the system's timer is.
struct WaitCase {
  const char* name;
  DWORD tick;    // the timer's resolution
  int heldMs;    // how long the other program keeps the clipboard; -1: for good
  bool written;  // whether the text got there
  DWORD minWait, maxWait;
};

void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class ClipboardWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(ClipboardWaitTest, TheWaitEndsAboutATenthOfASecondAfterTheFirstTry) {
  const WaitCase& c = GetParam();
  sim::Desktop desk;
  desk.setTimerTick(c.tick);
  desk.otherProgramSetsClipboardText("theirs");
  desk.otherProgramOpensClipboard(c.heldMs);
  const DWORD before = desk.now();
  bool ok = !c.written;
  RunAsProcess(desk, [&] { ok = SetClipboardText(MakeRecorder(), "ours"); });
  const DWORD waited = desk.now() - before;
  EXPECT_EQ(ok, c.written);
  EXPECT_GE(waited, c.minWait);
  EXPECT_LE(waited, c.maxWait);
  desk.otherProgramClosesClipboard();
  EXPECT_EQ(desk.clipboardText(), c.written ? "ours" : "theirs");
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
}

// With a 16 ms tick, ten pauses of 10 ms would last 160 ms.
INSTANTIATE_TEST_SUITE_P(
    Ticks, ClipboardWaitTest,
    ::testing::Values(WaitCase{"FineTickHeldForGood", 1, -1, false, 100, 110},
                      WaitCase{"CoarseTickHeldForGood", 16, -1, false, 100, 116},
                      WaitCase{"CoarseTickHeldPastTheBound", 16, 150, false, 100, 116},
                      WaitCase{"FineTickReleasedInTime", 1, 95, true, 95, 100},
                      WaitCase{"CoarseTickReleasedInTime", 16, 95, true, 95, 112},
                      WaitCase{"NotHeld", 16, 0, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeysCase {
  const char* name;
  std::function<void()> call;
  std::vector<sim::InjectedKey> events;
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

class SimulateKeysTest : public ::testing::TestWithParam<KeysCase> {};

TEST_P(SimulateKeysTest, AllDownInOrderThenAllUpInTheSameOrder) {
  sim::Desktop desk;
  RunAsProcess(desk, GetParam().call);
  EXPECT_EQ(desk.injected(), GetParam().events);
}

constexpr DWORD kUp = KEYEVENTF_KEYUP;
const std::vector<sim::InjectedKey> kCtrlV = {{17, 0}, {86, 0}, {17, kUp}, {86, kUp}};

INSTANTIATE_TEST_SUITE_P(
    Chords, SimulateKeysTest,
    ::testing::Values(
        KeysCase{"CtrlV", [] { SimulateKeys(17, 86); }, kCtrlV},
        KeysCase{"ZeroThirdKeyIsLeftOut", [] { SimulateKeys(17, 86, 0); }, kCtrlV},
        KeysCase{"ThreeKeys",
                 [] { SimulateKeys(17, 16, 'A'); },
                 {{17, 0}, {16, 0}, {'A', 0}, {17, kUp}, {16, kUp}, {'A', kUp}}},
        KeysCase{"LowByteOnly", [] { SimulateKeys(0x141); }, {{0x41, 0}, {0x41, kUp}}},
        KeysCase{"LowerCaseText", [] { SimulateKeys("v"); }, {{0x56, 0}, {0x56, kUp}}},
        // The Shift the layout wants for "V" is dropped.
        KeysCase{"UpperCaseText", [] { SimulateKeys("V"); }, {{0x56, 0}, {0x56, kUp}}},
        KeysCase{"KeyOneIsAlwaysSent", [] { SimulateKeys(0); }, {{0, 0}, {0, kUp}}},
        KeysCase{"ZeroSecondKeyIsLeftOut", [] { SimulateKeys(17, 0, 86); }, kCtrlV}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::testing

// The clipboard and keystroke services on their own.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/clipboard.h"
#include "desktop/global_block.h"
#include "desktop/keystrokes.h"
#include "desktop/win32.h"
#include "clipboard_formats.h"
#include "injected_keys.h"
#include "recorder.h"

namespace vantrel::testing {
namespace {

// The text as a press has it: UTF-16 and its zero in a moveable block.
TextCopy CopyOf(std::u16string_view text) {
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(WCHAR)));
  auto* units = static_cast<WCHAR*>(GlobalLock(block.get()));
  std::copy(text.begin(), text.end(), units);
  units[text.size()] = 0;
  GlobalUnlock(block.get());
  return TextCopy(std::move(block), text.size());
}

// A window that keeps the clipboard's promises, as the main window does, with
// the text it offered.
Offer g_offer;

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_RENDERFORMAT:
      RenderOfferedText(g_offer, static_cast<UINT>(wParam));
      return 0;
    case WM_DESTROYCLIPBOARD:
      DropOfferedText(g_offer);
      return 0;
    case WM_DESTROY:
      RenderOfferedTextForGood(g_offer, hwnd);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

HWND MakeOwner() {
  WNDCLASSA wc{};
  if (!GetClassInfoA(GetModuleHandleA(nullptr), "TestOwner", &wc)) {
    wc.lpfnWndProc = &OwnerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TestOwner";
    RegisterClassA(&wc);
  }
  return CreateWindowExA(0, "TestOwner", "owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
}

std::vector<char> UnicodeBlock(std::u16string_view text) {
  std::vector<char> out;
  for (char16_t c : text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  out.insert(out.end(), {'\0', '\0'});
  return out;
}

// Each format is made when it is asked for, from the one reading of the box:
// nothing is converted when nobody asks for CF_TEXT, and the text's block itself
// goes to the clipboard once CF_TEXT no longer needs it.
TEST(OfferClipboardText, EachFormatIsMadeWhenAskedAndTheTextIsCopiedOnlyWhileStillNeeded) {
  const std::u16string text = u"caf\u00E9 \u4E2D\U0001F600\r\n";
  const std::string ansi = "caf\xE9 ???\r\n";  // code page 1252
  for (const bool ansiFirst : {false, true}) {
    SCOPED_TRACE(ansiFirst ? "CF_TEXT asked first" : "CF_UNICODETEXT asked first");
    sim::Desktop desk;
    std::vector<char> want(ansi.begin(), ansi.end());
    want.push_back('\0');  // exactly length + 1 bytes
    RunAsProcess(desk, [&] {
      g_offer = Offer{};  // a process of its own: no marker registered yet
      HWND owner = MakeOwner();
      ASSERT_TRUE(OfferClipboardText(g_offer, owner, CopyOf(text)));
      EXPECT_EQ(desk.clipboardOwner(), owner);
      EXPECT_EQ(desk.clipboardFormats(), PasteFormats(desk));
      EXPECT_EQ(desk.clipboardBlock(CF_LOCALE), (std::vector<char>{0x09, 0x04, 0, 0}));
      EXPECT_TRUE(desk.calls("WideCharToMultiByte").empty());
      desk.clearCalls();
      if (ansiFirst) {
        EXPECT_EQ(desk.clipboardBlock(CF_TEXT), want);
      }
      EXPECT_EQ(desk.clipboardBlock(CF_UNICODETEXT), UnicodeBlock(text));
      if (!ansiFirst) {
        EXPECT_EQ(desk.clipboardBlock(CF_TEXT), want);
      }
      // The text's block went over as it is when CF_TEXT had been made; else a copy.
      EXPECT_EQ(desk.calls("GlobalAlloc").size(), ansiFirst ? 1u : 2u);
      EXPECT_EQ(desk.liveProgramBlocks(), 0);
      DestroyWindow(owner);
    });
    EXPECT_EQ(desk.memoryFaults(), 0);
  }
}

// What a press places, as a reader finds it before asking for anything: the two
// text formats promised, in this order, then CF_LOCALE and the three markers
// with their data. Every press places the same, whatever was read before it, and
// the markers' numbers are the ones this desktop gave their names, also where
// other formats were registered first (the program remembers them from its first
// press).
TEST(OfferClipboardText, EveryPressPlacesTheSameFormatsInTheSameOrderWithTheSameData) {
  using Placed = std::vector<std::pair<UINT, std::optional<std::vector<char>>>>;
  const std::vector<char> locale{0x09, 0x04, 0, 0};
  const std::vector<char> no{0, 0, 0, 0};
  for (const int registeredFirst : {0, 2}) {
    SCOPED_TRACE(::testing::Message() << registeredFirst << " formats registered first");
    sim::Desktop desk;
    RunAsProcess(desk, [&] {
      g_offer = Offer{};  // a process of its own: no marker registered yet
      for (int i = 0; i < registeredFirst; ++i) {
        RegisterClipboardFormatA(("Another format " + std::to_string(i)).c_str());
      }
      desk.clearCalls();
      HWND owner = MakeOwner();
      for (int press = 0; press < 3; ++press) {
        SCOPED_TRACE(::testing::Message() << "press " << press);
        ASSERT_TRUE(OfferClipboardText(g_offer, owner, CopyOf(u"caf\u00E9")));
        const std::vector<UINT> formats = PasteFormats(desk);
        ASSERT_EQ(formats.size(), 6u);
        EXPECT_EQ(formats[3], 0xC000u + static_cast<UINT>(registeredFirst));
        EXPECT_EQ(desk.clipboardPlaced(), (Placed{{CF_UNICODETEXT, std::nullopt},
                                                  {CF_TEXT, std::nullopt},
                                                  {CF_LOCALE, locale},
                                                  {formats[3], no},
                                                  {formats[4], no},
                                                  {formats[5], no}}));
        EXPECT_EQ(desk.clipboardOwner(), owner);
        // The names are registered once: a press asks the system only what changes.
        EXPECT_EQ(desk.calls("RegisterClipboardFormatA").size(), press == 0 ? 3u : 0u);
        desk.clearCalls();
        // Readers in between, of one format or of both.
        if (press == 0) {
          EXPECT_EQ(desk.clipboardText(), "caf\xE9");
        } else if (press == 1) {
          EXPECT_EQ(desk.clipboardUnicodeText(), u"caf\u00E9");
        }
      }
      DestroyWindow(owner);
    });
    EXPECT_EQ(desk.liveProgramBlocks(), 0);
    EXPECT_EQ(desk.memoryFaults(), 0);
  }
}

// CF_LOCALE names a locale whose ANSI code page is the one CF_TEXT is in, the
// user's own where it is one; with code page 65001 there is none to name.
TEST(OfferClipboardText, TheLocaleIsOneOfTheCodePageTheTextIsIn) {
  struct Case {
    UINT codePage;
    LCID user;
    std::optional<LCID> placed;
  };
  for (const Case& c :
       {Case{1252, 0x0407, 0x0407}, Case{1252, 0x0419, 0x0409}, Case{936, 0x0804, 0x0804},
        Case{936, 0x0409, 0x0804}, Case{65001, 0x0409, std::nullopt}}) {
    SCOPED_TRACE(::testing::Message() << c.codePage << ", user " << std::hex << c.user);
    sim::Desktop desk({.ansiCodePage = c.codePage, .userLocale = c.user});
    RunAsProcess(desk, [&] {
      g_offer = Offer{};  // a process of its own: no marker registered yet
      HWND owner = MakeOwner();
      EXPECT_TRUE(OfferClipboardText(g_offer, owner, CopyOf(u"x")));
      DestroyWindow(owner);
    });
    std::optional<std::vector<char>> locale = desk.clipboardBlock(CF_LOCALE);
    if (c.placed) {
      std::vector<char> want(4);
      std::memcpy(want.data(), &*c.placed, 4);
      EXPECT_EQ(locale, want);
    } else {
      EXPECT_EQ(desk.clipboardFormats(), PasteFormats(desk, false));
    }
  }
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
        g_offer = Offer{};  // a process of its own: no marker registered yet
        HWND owner = nullptr;
        if (gone) {
          owner = MakeOwner();
          DestroyWindow(owner);
        }
        ok = OfferClipboardText(g_offer, owner, CopyOf(u"text"));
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
  bool ok = !c.written;
  DWORD waited = 0;
  RunAsProcess(desk, [&] {
    g_offer = Offer{};  // a process of its own: no marker registered yet
    HWND owner = MakeOwner();
    const DWORD before = desk.now();
    ok = OfferClipboardText(g_offer, owner, CopyOf(u"ours"));
    waited = desk.now() - before;
    desk.otherProgramClosesClipboard();
    DestroyWindow(owner);  // the promise is kept for good
  });
  EXPECT_EQ(ok, c.written);
  EXPECT_GE(waited, c.minWait);
  EXPECT_LE(waited, c.maxWait);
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
  // Each event's scan code, in the US layout; none given: those of Ctrl and V.
  std::vector<WORD> scans = {0x1D, 0x2F, 0x1D, 0x2F};
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

class SimulateKeysTest : public ::testing::TestWithParam<KeysCase> {};

TEST_P(SimulateKeysTest, AllDownInOrderThenAllUpInTheSameOrder) {
  sim::Desktop desk;
  RunAsProcess(desk, GetParam().call);
  EXPECT_EQ(desk.injected(), GetParam().events);
  std::vector<WORD> scans;
  for (const sim::InjectedKey& key : desk.injected()) scans.push_back(key.scan);
  EXPECT_EQ(scans, GetParam().scans);
  // One call, so that nothing the user types can come between the events.
  int sends = 0;
  for (const sim::Call& call : desk.calls()) sends += call.fn == "SendInput";
  EXPECT_EQ(sends, 1);
}

constexpr DWORD kUp = KEYEVENTF_KEYUP;

INSTANTIATE_TEST_SUITE_P(
    Chords, SimulateKeysTest,
    ::testing::Values(
        KeysCase{"CtrlV", [] { SimulateKeys(17, 86); }, kCtrlV},
        KeysCase{"ZeroThirdKeyIsLeftOut", [] { SimulateKeys(17, 86, 0); }, kCtrlV},
        KeysCase{"ThreeKeys",
                 [] { SimulateKeys(17, 16, 'A'); },
                 {{17, 0}, {16, 0}, {'A', 0}, {17, kUp}, {16, kUp}, {'A', kUp}},
                 {0x1D, 0x2A, 0x1E, 0x1D, 0x2A, 0x1E}},
        KeysCase{
            "LowByteOnly", [] { SimulateKeys(0x141); }, {{0x41, 0}, {0x41, kUp}}, {0x1E, 0x1E}},
        KeysCase{
            "LowerCaseText", [] { SimulateKeys("v"); }, {{0x56, 0}, {0x56, kUp}}, {0x2F, 0x2F}},
        // The Shift the layout wants for "V" is dropped.
        KeysCase{
            "UpperCaseText", [] { SimulateKeys("V"); }, {{0x56, 0}, {0x56, kUp}}, {0x2F, 0x2F}},
        KeysCase{"KeyOneIsAlwaysSent", [] { SimulateKeys(0); }, {{0, 0}, {0, kUp}}, {0, 0}},
        KeysCase{"ZeroSecondKeyIsLeftOut", [] { SimulateKeys(17, 0, 86); }, kCtrlV},
        // A key with the 0xE0 prefix goes as an extended key, with the code after it.
        KeysCase{"ExtendedKey",
                 [] { SimulateKeys(VK_RCONTROL, VK_LEFT); },
                 {{VK_RCONTROL, KEYEVENTF_EXTENDEDKEY},
                  {VK_LEFT, KEYEVENTF_EXTENDEDKEY},
                  {VK_RCONTROL, kUp | KEYEVENTF_EXTENDEDKEY},
                  {VK_LEFT, kUp | KEYEVENTF_EXTENDEDKEY}},
                 {0x1D, 0x4B, 0x1D, 0x4B}},
        // No key of the layout carries it: the virtual key goes alone, as always.
        KeysCase{
            "KeyWithoutScanCode", [] { SimulateKeys(0xFF); }, {{0xFF, 0}, {0xFF, kUp}}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::testing

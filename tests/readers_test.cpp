// What a press does on a desktop with more than the application in front: a
// clipboard manager reading every change, a user who switches windows while
// presses wait, an application run as administrator, input that is blocked, and
// a clipboard held when the program ends. Each press pastes its own text into the
// window it was made in, or the user hears that it did not.
#include <optional>
#include <string>
#include <vector>

#include "app/slots.h"
#include "desktop/paste_guard.h"
#include "desktop/win32.h"
#include "injected_keys.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

using Texts = std::vector<std::optional<std::string>>;

class ReadersTest : public ProgramTest {
 protected:
  void SetUp() override {
    app_ = desk.otherProgramWindow("Editor");
    desk.otherProgramReadsFormat(CF_UNICODETEXT);
  }
  void FillBoxes() {
    SetWindowTextA(Box(1), "one");
    SetWindowTextA(Box(2), "two");
    SetWindowTextA(Box(3), "three");
  }
  int CtrlVsSent() const {
    int n = 0;
    for (const sim::InjectedKey& key : desk.injected()) n += key.vk == 'V' && key.flags == 0;
    return n;
  }
  HWND app_ = nullptr;
};

// A manager that reads every change gets to each text before the application
// does; its request is served but is not the application's read, so the next
// press still waits for that (up to the bound) and never replaces a text the
// application has yet to paste. One that honours the markers never asks.
class ManagerTest : public ReadersTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ManagerTest, AClipboardManagerNeitherEndsTheWaitNorGetsMarkedPastes) {
  const bool honours = GetParam();
  desk.otherProgramReadsAfter(100);  // a busy application
  desk.clipboardManagerRuns(honours);
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(app_);
    for (BYTE key : {VK_F1, VK_F2, VK_F3}) desk.press(key);
  });
  desk.onIdle([&] { desk.advance(kReadPatienceMs); });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), (Texts{"one", "two", "three"}));
    EXPECT_TRUE(desk.beeps().empty());
    const Texts skipped(3, std::nullopt);
    const Texts read = {"one", "two", "three"};
    EXPECT_EQ(desk.readsOfClipboardManager(), honours ? skipped : read);
  });
  EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, ManagerTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "HonoursTheMarkers" : "ReadsEveryChange");
});

// A manager busy elsewhere gets to each paste only after the press is over,
// and holds the clipboard open while it reads. It is a manager all the same:
// the next press waits for its read and its close before the Ctrl+V, so the
// application, which gets to its Ctrl+V moments after it went out, finds the
// clipboard free. Taken for no reader, each press would go out at once and the
// application find the clipboard held by the manager.
TEST_F(ReadersTest, AManagerThatReadsAfterThePressEndedIsStillWaitedFor) {
  desk.clipboardManagerRuns(false);
  desk.clipboardManagerLags(5, 20);
  desk.otherProgramReadsAfter(40);  // F1: once the manager is done with it
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(app_);
    desk.press(VK_F1);
  });
  desk.onIdle([&] { desk.advance(kReadPatienceMs); });
  desk.onIdle([&] {
    desk.otherProgramReadsAfter(10);  // from now on while the manager holds the clipboard
    desk.press(VK_F2);
    desk.press(VK_F3);
  });
  desk.onIdle([&] { desk.advance(kReadPatienceMs); });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), (Texts{"one", "two", "three"}));
    EXPECT_EQ(desk.readsOfClipboardManager(), (Texts{"one", "two", "three"}));
    EXPECT_TRUE(desk.beeps().empty());
  });
  EXPECT_EQ(Run(), 0);
}

// The user presses F1-F3 in the editor and, while F2 waits for F1's paste to be
// read, switches to another window: F2 and F3 were meant for the editor (F3 is
// taken while F2 waits, with the editor in front), so neither lands in the
// window that came to the front; each is heard.
// An application that another process's frame window shows (as Windows shows
// some of its own apps) has the keyboard focus inside the frame and reads its
// pastes through its own window. That read is the application's: each press
// goes as soon as the one before was read, and no press waits for a reader.
TEST_F(ReadersTest, AnApplicationInsideAnotherProcesssFrameReadsItsOwnPastes) {
  const HWND frame = desk.otherProgramWindow("Frame");
  desk.hostedProgramWindow(frame);
  desk.otherProgramReadsAfter(30);
  DWORD pressedAt = 0;
  DWORD doneAt = 0;
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(frame);
    pressedAt = desk.now();
    for (BYTE key : {VK_F1, VK_F2, VK_F3}) desk.press(key);
  });
  desk.onIdle([&] {
    doneAt = desk.now();  // the last Ctrl+V has gone out
    desk.advance(kReadPatienceMs);
  });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), (Texts{"one", "two", "three"}));
    EXPECT_TRUE(desk.beeps().empty());
    // Two waits of 30 ms for the reads before, not to the bound.
    EXPECT_LT(doneAt - pressedAt, kReadPatienceMs);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(ReadersTest, PressesWaitingWhenTheUserSwitchesWindowsAreDroppedAndHeard) {
  HWND other = desk.otherProgramWindow("Mail");
  desk.otherProgramReadsAfter(INFINITE);  // the editor never gets to its Ctrl+V
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(app_);
    for (BYTE key : {VK_F1, VK_F2, VK_F3}) desk.press(key);
    desk.whileProgramWaits(100, [&] { desk.activate(other); });
  });
  ThenClose([&] {
    EXPECT_EQ(CtrlVsSent(), 1);  // F1's, into the editor
    EXPECT_EQ(desk.beeps(), (std::vector<UINT>{MB_ICONWARNING, MB_ICONWARNING}));
    // The clipboard still holds what F1 put there.
    EXPECT_EQ(desk.clipboardUnicodeText(), u"one");
  });
  EXPECT_EQ(Run(), 0);
}

// A press another program sends was taken by no GetMessage: the time of the
// message taken last says nothing about it. F2 waited for F1's read, so that
// time falls inside the handling of F2; the sent F3 still comes after the user
// switched windows and pastes where the user now is.
TEST_F(ReadersTest, APressAnotherProgramSendsIsMadeInTheWindowInFrontWhenItComes) {
  HWND other = desk.otherProgramWindow("Mail");
  desk.otherProgramReadsAfter(100);
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(app_);
    for (BYTE key : {VK_F1, VK_F2}) desk.press(key);
  });
  desk.onIdle([&] {
    desk.advance(kReadPatienceMs);
    desk.activate(other);
    desk.send(Main(), WM_HOTKEY, static_cast<WPARAM>(SlotHotkey(2)), MAKELPARAM(0, VK_F3));
  });
  desk.onIdle([&] { desk.advance(kRunTimerMs); });  // the main window's timer takes it
  ThenClose([&] {
    EXPECT_EQ(CtrlVsSent(), 3);
    EXPECT_TRUE(desk.beeps().empty());
    EXPECT_EQ(desk.clipboardUnicodeText(), u"three");
  });
  EXPECT_EQ(Run(), 0);
}

// Windows drops injected input into a window of a higher integrity level without
// a word: the text goes onto the clipboard for the user's own Ctrl+V, none is
// sent, and the user hears it. A SendInput that inserts nothing is heard too,
// and the next press does not wait for a read that cannot come.
TEST_F(ReadersTest, ACtrlVTheSystemWouldDropOrDidNotTakeIsHeardAndNotWaitedFor) {
  HWND admin = desk.elevatedProgramWindow("Admin");
  DWORD start = 0;
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(admin);
    desk.press(VK_F1);
  });
  desk.onIdle([&] {
    EXPECT_TRUE(desk.injected().empty());
    EXPECT_EQ(desk.clipboardUnicodeText(), u"one");
    EXPECT_EQ(desk.beeps(), std::vector<UINT>{MB_ICONWARNING});
    desk.activate(app_);
    desk.blockNextSendInput();
    desk.press(VK_F2);
  });
  desk.onIdle([&] {
    EXPECT_EQ(desk.beeps(), (std::vector<UINT>{MB_ICONWARNING, MB_ICONWARNING}));
    start = desk.now();
    desk.press(VK_F3);
  });
  ThenClose([&] {
    EXPECT_LT(desk.now() - start, kReadPatienceMs);  // nothing was waited for
    EXPECT_EQ(desk.pastesOfOtherProgram(), Texts{"three"});
  });
  EXPECT_EQ(Run(), 0);
}

// Another program holds the clipboard for a moment just as the program ends: the
// text promised last is still put there for good, once the clipboard is free.
TEST_F(ReadersTest, TheLastTextOutlivesTheProgramWhenTheClipboardIsBusyAtTheEnd) {
  desk.otherProgramReadsAfter(INFINITE);
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(app_);
    desk.press(VK_F2);
  });
  desk.onIdle([&] {
    desk.otherProgramOpensClipboard(50);
    desk.close(Main());
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(desk.clipboardUnicodeText(), u"two");
  EXPECT_EQ(desk.clipboardText(), "two");
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
}

// A reader holds the clipboard open and, moments later, asks for the text
// promised last, which the application in front never read: its request reaches
// the program only while the program serves what is sent to it. The program
// meanwhile waits for the clipboard, for the next press or at its end; that wait
// answers the request, the reader closes the clipboard, and the wait goes on.
struct HeldReaderCase {
  const char* name;
  bool atExit;  // the program ends instead of a next press
};

void PrintTo(const HeldReaderCase& c, std::ostream* os) { *os << c.name; }

class HeldReaderTest : public ReadersTest, public ::testing::WithParamInterface<HeldReaderCase> {};

TEST_P(HeldReaderTest, TheReaderGetsThePreviousTextAndTheWaitGetsTheClipboard) {
  desk.otherProgramReadsAfter(INFINITE);
  desk.onIdle([&] {
    FillBoxes();
    desk.activate(app_);
    desk.press(VK_F1);
  });
  desk.onIdle([&] {
    desk.advance(kReadPatienceMs);  // the next press does not wait for the read
    desk.readerHoldsClipboardThenAsks(50);
    if (GetParam().atExit) {
      desk.close(Main());
    } else {
      desk.press(VK_F2);
    }
  });
  if (!GetParam().atExit) {
    ThenClose([&] {
      EXPECT_EQ(desk.readsOfHoldingReader(), Texts{"one"});
      EXPECT_TRUE(desk.beeps().empty());
      EXPECT_EQ(CtrlVsSent(), 2);
      EXPECT_EQ(desk.clipboardUnicodeText(), u"two");
    });
  }
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(desk.readsOfHoldingReader(), Texts{"one"});
  EXPECT_TRUE(desk.beeps().empty());
  // Whatever was promised last is there for good.
  const char* last = GetParam().atExit ? "one" : "two";
  EXPECT_EQ(desk.clipboardText(), last);
  EXPECT_EQ(desk.liveProgramBlocks(), 0);
}

INSTANTIATE_TEST_SUITE_P(Readers, HeldReaderTest,
                         ::testing::Values(HeldReaderCase{"AtTheNextPress", false},
                                           HeldReaderCase{"AtTheEnd", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::testing

// Reaching the window and its controls by number.
#include <cstring>
#include <string>

#include "app/form.h"
#include "desktop/controls.h"
#include "desktop/window_ops.h"
#include "desktop/win32.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

using WindowOpsTest = ProgramTest;

TEST_F(WindowOpsTest, HandlesByNumber) {
  ThenClose([&] {
    EXPECT_EQ(GetWindowHandle(kMainForm, kMainWindow), Main());
    EXPECT_EQ(GetWindowHandle(kMainForm, kLabel1), Child(kLabel1ChildId));
    EXPECT_EQ(GetWindowHandle(kMainForm, kEdit10), Box(6));
    EXPECT_EQ(GetWindowHandle(kMainForm, kEdit6), Box(10));
  });
  EXPECT_EQ(Run(), 0);
}

// What a copy holds: its units up to the zero, and whether the zero is there.
std::u16string UnitsOf(const TextCopy& copy) {
  const auto* units = static_cast<const WCHAR*>(GlobalLock(copy.block()));
  std::u16string text(units, copy.length());
  EXPECT_EQ(units[copy.length()], 0);
  GlobalUnlock(copy.block());
  return text;
}

TEST_F(WindowOpsTest, ReadContentGivesTheTextAsTheBoxShowsIt) {
  struct Case {
    std::u16string text;
    bool byClipboard;  // pasted into the box by the user, not set as ANSI text
  };
  const Case cases[] = {
      {u"ab", false},
      {u"line one\r\nline two", false},
      {u"caf\u00E9 \u2013 \u65E5\u672C\u8A9E \U0001F600 na\u00EFve", true},
      {std::u16string(70000, u'x'), false},
  };
  ThenClose([&] {
    {
      TextCopy empty = ReadContent(kMainForm, kEdit1);
      ASSERT_TRUE(empty);  // an empty box gives the empty text
      EXPECT_EQ(UnitsOf(empty), u"");
    }
    // Windows may report a length larger than the text; the copy is still exact.
    for (const bool overstated : {false, true}) {
      desk.setTextLengthOverstated(overstated);
      for (const Case& c : cases) {
        SCOPED_TRACE(overstated ? "length overstated" : "exact length");
        if (c.byClipboard) {
          SetWindowTextA(Box(1), "");
          desk.otherProgramSetsClipboardUnicodeText(c.text);
          SendMessageA(Box(1), WM_PASTE, 0, 0);
        } else {
          SetWindowTextA(Box(1), std::string(c.text.begin(), c.text.end()).c_str());  // ASCII
        }
        ASSERT_EQ(desk.wideText(Box(1)), c.text);
        TextCopy copy = ReadContent(kMainForm, kEdit1);
        ASSERT_TRUE(copy);
        EXPECT_EQ(UnitsOf(copy), c.text);
      }
    }
    // A hidden box keeps its text and can still be read.
    SetWindowTextA(Box(2), "hidden");
    SetVisible(kMainForm, kEdit2, false);
    EXPECT_EQ(UnitsOf(ReadContent(kMainForm, kEdit2)), u"hidden");
    // Out of memory there is no copy, and nothing is fatal: the press is refused.
    desk.failNextGlobalAlloc();
    EXPECT_FALSE(ReadContent(kMainForm, kEdit2));
    desk.failNextGlobalLock();
    EXPECT_FALSE(ReadContent(kMainForm, kEdit2));
    EXPECT_EQ(desk.liveProgramBlocks(), 0);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(WindowOpsTest, HidingABoxMovesNothingElse) {
  ThenClose([&] {
    HWND box = Box(3);
    SetFocus(Box(4));
    std::vector<HWND> children = desk.children(Main());
    std::vector<RECT> before;
    for (HWND child : children) before.push_back(desk.windowRect(child));
    SetVisible(kMainForm, kEdit3, false);
    SetVisible(kMainForm, kEdit3, false);
    EXPECT_FALSE(desk.visible(box));
    EXPECT_EQ(desk.focus(), Box(4));
    for (std::size_t i = 0; i < children.size(); ++i) {
      RECT after = desk.windowRect(children[i]);
      EXPECT_EQ(std::memcmp(&after, &before[i], sizeof after), 0);
    }
    // Nothing else changed: the stacking, the other boxes, the active window.
    EXPECT_EQ(desk.children(Main()), children);
    for (int key : {1, 2, 4, 5, 6, 7, 8, 9, 10}) EXPECT_TRUE(desk.visible(Box(key))) << key;
    EXPECT_EQ(desk.active(), Main());
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(WindowOpsTest, SetVisibleRecordsTheSettingOfAControlThatIsGone) {
  ThenClose([&] {
    DestroyWindow(Box(5));
    SetVisible(kMainForm, kEdit5, false);  // no error
    EXPECT_FALSE(FindControl(*FindForm(kMainForm), kEdit5)->visible);
    SetVisible(kMainForm, kEdit5, true);
    EXPECT_TRUE(FindControl(*FindForm(kMainForm), kEdit5)->visible);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(WindowOpsTest, TopmostOffKeepsTheProgramsOtherToolWindowsOnTop) {
  ThenClose([&] {
    // A second form of the program: a topmost window with no taskbar button.
    static constexpr FormNumber kTool = 0x52010002;
    LoadedForm* tool = LoadForm(kTool, nullptr, 0);
    Control* window = AddControl(*tool, kMainWindow, ControlKind::Window);
    window->hwnd = CreateWindowExA(0, "EDIT", "tool", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr, nullptr);
    window->alwaysOnTop = true;
    window->showInTaskbar = false;
    SetWindowPos(window->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);

    SetAlwaysOnTop(kMainForm, kMainWindow, false);
    EXPECT_FALSE(desk.topmost(Main()));
    EXPECT_TRUE(desk.topmost(window->hwnd));
    EXPECT_EQ(desk.topLevelZOrder().front(), window->hwnd);
    SetAlwaysOnTop(kMainForm, kMainWindow, true);
    EXPECT_TRUE(desk.topmost(Main()));
    DestroyWindow(window->hwnd);
    UnloadForm(kTool);
  });
  EXPECT_EQ(Run(), 0);
}

// A control the form held whose window is gone (another program had it
// destroyed) is no mistake of the program's: no handle, no text, no error.
TEST_F(WindowOpsTest, AControlWhoseWindowIsGoneHasNoHandleAndNoText) {
  ThenClose([&] {
    DestroyWindow(GetWindowHandle(kMainForm, kEdit2));
    EXPECT_EQ(GetWindowHandle(kMainForm, kEdit2), nullptr);
    EXPECT_FALSE(ReadContent(kMainForm, kEdit2));
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(desk.messageBoxes().empty());
}

struct FatalCase {
  const char* name;
  void (*operation)();
};

void PrintTo(const FatalCase& c, std::ostream* os) { *os << c.name; }

class WindowOpsFatalTest : public ProgramTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(WindowOpsFatalTest, NamingWhatIsNotThereIsFatal) {
  desk.onMessageBox([](const sim::MessageBoxInfo&) { return IDOK; });
  desk.onIdle([&] { GetParam().operation(); });
  EXPECT_EQ(Run(), -1);
  ASSERT_EQ(desk.messageBoxes().size(), 1u);
  EXPECT_EQ(desk.messageBoxes()[0].style, static_cast<UINT>(MB_ICONERROR));
}

INSTANTIATE_TEST_SUITE_P(
    Operations, WindowOpsFatalTest,
    ::testing::Values(
        FatalCase{"HandleOfUnknownControl", [] { GetWindowHandle(kMainForm, 0x16019999); }},
        FatalCase{"HandleInUnknownForm", [] { GetWindowHandle(0x52019999, kMainWindow); }},
        FatalCase{"TopmostInUnknownForm", [] { SetAlwaysOnTop(0x52019999, kMainWindow, true); }},
        FatalCase{"VisibleInUnknownForm", [] { SetVisible(0x52019999, kEdit1, false); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::testing

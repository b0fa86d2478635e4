// At start-up F1-F10 are claimed; each refused key is reported and its box hidden
// before the window is first shown.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/slots.h"
#include "desktop/win32.h"
#include "injected_keys.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

// What the user reads, whatever the system's code page.
std::u16string FailureShown(int key) {
  std::u16string number;
  for (char c : std::to_string(key)) number.push_back(static_cast<char16_t>(c));
  return u"注册F" + number + u"失败";
}

struct RefusalCase {
  const char* name;
  std::set<int> held;  // keys another program holds before start-up
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SlotSetupTest : public ProgramTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SlotSetupTest, RefusedKeysAreReportedInOrderAndTheirBoxesHiddenBeforeTheWindowShows) {
  const std::set<int>& held = GetParam().held;
  for (int key : held) desk.holdHotkey(0, VK_F1 + key - 1);
  std::vector<int> reported;
  desk.onMessageBox([&](const sim::MessageBoxInfo& box) {
    HWND main = Main();
    EXPECT_FALSE(desk.visible(main));
    EXPECT_TRUE(desk.topmost(main));
    EXPECT_FALSE(desk.enabled(main));  // task-modal: the hidden window takes no input either
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.shownCaption, u"信息：");
    EXPECT_EQ(box.style, static_cast<UINT>(MB_OK | MB_TASKMODAL));
    int key = 0;
    for (int k = 1; k <= 10; ++k) {
      if (box.shownText == FailureShown(k)) key = k;
    }
    EXPECT_NE(key, 0) << box.text;
    // Each box is hidden right after its own message, not before.
    for (int earlier : reported) EXPECT_FALSE(desk.visible(Box(earlier)));
    if (key) {
      EXPECT_TRUE(desk.visible(Box(key)));
    }
    reported.push_back(key);
    return IDOK;
  });
  ThenClose([&] {
    EXPECT_TRUE(desk.visible(Main()));
    EXPECT_TRUE(desk.enabled(Main()));
    EXPECT_TRUE(desk.topmost(Main()));
    std::uint32_t next = 33001;
    for (int key = 1; key <= 10; ++key, ++next) {
      SCOPED_TRACE(key);
      const bool refused = held.count(key) != 0;
      EXPECT_EQ(desk.visible(Box(key)), !refused);
      // A refused registration consumes its identifier all the same.
      EXPECT_EQ(SlotHotkey(key - 1), refused ? 0 : static_cast<std::int32_t>(next));
    }
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(reported, std::vector<int>(held.begin(), held.end()));
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, SlotSetupTest,
    ::testing::Values(RefusalCase{"AllFree", {}}, RefusalCase{"F1", {1}},
                      // F6 is the top of the right column: 编辑框10, not 编辑框6.
                      RefusalCase{"F6", {6}}, RefusalCase{"F2AndF9", {2, 9}},
                      RefusalCase{"All", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}),
    [](const auto& info) { return std::string(info.param.name); });

using SlotPressTest = ProgramTest;

TEST_F(SlotPressTest, TenRegisteredKeysPasteOncePerPress) {
  // All ten keys are registered on the one window: a press still pastes its
  // box's text once, with a single Ctrl+V.
  desk.onIdle([&] {
    SetWindowTextA(Box(1), "once");
    desk.activate(desk.otherProgramWindow("Editor"));
    desk.press(VK_F1);
  });
  ThenClose([&] {
    EXPECT_EQ(desk.pastesOfOtherProgram(), (std::vector<std::optional<std::string>>{"once"}));
    EXPECT_EQ(desk.clipboardWrites(), 1);
    EXPECT_EQ(desk.injected(), kCtrlV);
  });
  EXPECT_EQ(Run(), 0);
}

using SlotSetupWhileBoxOpenTest = ProgramTest;

TEST_F(SlotSetupWhileBoxOpenTest, ARegisteredKeyPressedWhileAFailureIsShownPastesAtOnce) {
  desk.holdHotkey(0, VK_F3);
  desk.onMessageBox([&](const sim::MessageBoxInfo&) {
    SetWindowTextA(Box(1), "early");
    desk.press(VK_F1);
    desk.pump();
    // Pasted inside the box's loop, while the setup still waits on the box.
    EXPECT_EQ(desk.clipboardText(), "early");
    EXPECT_EQ(desk.injected(), kCtrlV);
    EXPECT_TRUE(desk.visible(Box(3)));
    return IDOK;
  });
  ThenClose([&] { EXPECT_FALSE(desk.visible(Box(3))); });
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace vantrel::testing

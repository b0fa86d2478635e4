// What a screen reader hears of the window: each box named by its key, through
// a hidden static control right above the box that changes nothing else.
#include <string>
#include <vector>

#include "desktop/win32.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

class ScreenReaderTest : public ProgramTest, public ::testing::WithParamInterface<bool> {
 protected:
  ScreenReaderTest() : ProgramTest(Wine()) {}
  static sim::Options Wine() {
    sim::Options options;
    options.wine = GetParam();
    return options;
  }
};

TEST_P(ScreenReaderTest, EveryBoxIsAnEditableTextNamedByItsKey) {
  desk.onIdle([&] { desk.type("some text"); });
  ThenClose([&] {
    for (int key = 1; key <= 10; ++key) {
      SCOPED_TRACE(key);
      const sim::Desktop::Accessible box = desk.accessible(Box(key));
      EXPECT_EQ(box.role, sim::kRoleText);
      EXPECT_EQ(box.name, "F" + std::to_string(key));
    }
    EXPECT_EQ(desk.text(Box(1)), "some text");  // the text is the value, not the name
  });
  EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rules, ScreenReaderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Wine" : "Windows");
                         });

using KeyNameTest = ProgramTest;

TEST_F(KeyNameTest, KeyNamesAreHiddenStaticsRightAboveTheirBoxes) {
  ThenClose([&] {
    for (int key = 1; key <= 10; ++key) {
      SCOPED_TRACE(key);
      HWND name = GetWindow(Box(key), GW_HWNDPREV);
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(desk.className(name), "Static");
      EXPECT_EQ(desk.text(name), "F" + std::to_string(key));
      EXPECT_EQ(GetDlgCtrlID(name), kSlotBoxChildIds[key - 1] + 1);
      EXPECT_FALSE(desk.visible(name));
      EXPECT_EQ(desk.style(name) & (WS_TABSTOP | WS_GROUP | WS_VISIBLE), 0u);
      const RECT r = desk.windowRect(name);
      EXPECT_TRUE(r.right == r.left && r.bottom == r.top) << "it takes no room";
    }
  });
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace vantrel::testing

// The message box operation: its style rule, its answers and its texts.
#include <string>

#include "desktop/message_box.h"
#include "desktop/win32.h"
#include "recorder.h"

namespace vantrel::testing {
namespace {

struct BoxCase {
  std::int32_t buttons;
  int pressed;  // what MessageBoxA answers
  UINT style;   // what it was asked to show
  std::int32_t result;
};

void PrintTo(const BoxCase& c, std::ostream* os) {
  *os << "buttons " << c.buttons << " answer " << c.pressed;
}

class MessageBoxTest : public ::testing::TestWithParam<BoxCase> {
 protected:
  sim::Desktop desk;
};

TEST_P(MessageBoxTest, StyleAndPressedButtonNumber) {
  const BoxCase c = GetParam();
  desk.onMessageBox([&](const sim::MessageBoxInfo&) { return c.pressed; });
  std::int32_t result = -99;
  RunAsProcess(desk, [&] { result = ShowMessageBox("text", c.buttons); });
  ASSERT_EQ(desk.messageBoxes().size(), 1u);
  EXPECT_EQ(desk.messageBoxes()[0].style, c.style);
  EXPECT_EQ(result, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, MessageBoxTest,
    ::testing::Values(BoxCase{0, IDOK, 0x2000, 0},         //
                      BoxCase{4, IDYES, 0x2004, 5},        // MB_YESNO
                      BoxCase{4, IDNO, 0x2004, 6},         //
                      BoxCase{3, IDCANCEL, 0x2003, 1},     // MB_YESNOCANCEL
                      BoxCase{2, IDABORT, 0x2002, 2},      // MB_ABORTRETRYIGNORE
                      BoxCase{2, IDRETRY, 0x2002, 3},      //
                      BoxCase{2, IDIGNORE, 0x2002, 4},     //
                      BoxCase{0x31, IDOK, 0x2031, 0},      // MB_OKCANCEL | MB_ICONWARNING
                      BoxCase{0x31, IDCANCEL, 0x2031, 1},  //
                      BoxCase{0x1000, IDOK, 0x1000, 0},    // system-modal stays as it is
                      BoxCase{0x2000, IDOK, 0x2000, 0}));  // task-modal already: kept, not carried

TEST(MessageBoxTexts, CaptionOwnerAndTheTextFormOfValues) {
  sim::Desktop desk;
  desk.onMessageBox([](const sim::MessageBoxInfo&) { return IDOK; });
  RunAsProcess(desk, [] {
    HWND owner = MakeRecorder();
    ShowMessageBox("", 0, "Own caption");
    ShowMessageBox(std::int32_t{42}, 0, "n");
    ShowMessageBox(std::int32_t{-7}, 0, "n");
    ShowMessageBox(std::uint8_t{200}, 0, "n");
    ShowMessageBox(true, 0);
    ShowMessageBox(false, 0, nullptr, MessageOwner::Handle(reinterpret_cast<std::intptr_t>(owner)));
    ShowMessageBox("gone", 0, nullptr, MessageOwner::Form(0x52010001));  // no such window: no owner
  });
  const auto& boxes = desk.messageBoxes();
  ASSERT_EQ(boxes.size(), 7u);
  // A caller's text with a caller's caption goes to MessageBoxA as it is.
  EXPECT_FALSE(boxes[0].unicode);
  EXPECT_EQ(boxes[0].text, "");
  EXPECT_EQ(boxes[0].caption, "Own caption");
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[1].text, "42");
  EXPECT_EQ(boxes[2].text, "-7");
  EXPECT_EQ(boxes[3].text, "200");
  EXPECT_EQ(boxes[4].shownText, u"真");
  EXPECT_EQ(boxes[4].shownCaption, u"信息：");
  EXPECT_EQ(boxes[5].shownText, u"假");
  EXPECT_NE(boxes[5].owner, nullptr);
  EXPECT_EQ(boxes[6].owner, nullptr);
}

// What the user reads, on a Western system and on a code page 936 one: the
// program's own texts read the same on both; a caller's text is read in the
// system's code page, as MessageBoxA would read it.
struct ShownCase {
  const char* name;
  UINT ansiCodePage;
  bool own;
  const char* text;
  const char* caption;  // nullptr: the default caption
  std::u16string shownText;
  std::u16string shownCaption;
  bool unicode;
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class MessageBoxShownTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(MessageBoxShownTest, TheUserReadsTheTextInItsOwnCodePage) {
  const ShownCase& c = GetParam();
  sim::Desktop desk({.ansiCodePage = c.ansiCodePage});
  desk.onMessageBox([](const sim::MessageBoxInfo&) { return IDOK; });
  std::int32_t result = -1;
  RunAsProcess(desk, [&] {
    result = ShowMessageBox(c.own ? MessageText::Own(c.text) : MessageText(c.text), 0, c.caption);
  });
  ASSERT_EQ(desk.messageBoxes().size(), 1u);
  const sim::MessageBoxInfo& box = desk.messageBoxes()[0];
  EXPECT_EQ(box.shownText, c.shownText);
  EXPECT_EQ(box.shownCaption, c.shownCaption);
  EXPECT_EQ(box.unicode, c.unicode);
  EXPECT_EQ(box.style, static_cast<UINT>(MB_TASKMODAL));
  EXPECT_EQ(result, 0);
}

// "注册F3失败", "中" and "é" as the bytes of their code pages.
constexpr char kFailF3[] =
    "\xD7\xA2\xB2\xE1"
    "F3"
    "\xCA\xA7\xB0\xDC";

INSTANTIATE_TEST_SUITE_P(
    CodePages, MessageBoxShownTest,
    ::testing::Values(
        ShownCase{"OwnOnWestern", 1252, true, kFailF3, nullptr, u"注册F3失败", u"信息：", true},
        ShownCase{"OwnOn936", 936, true, kFailF3, nullptr, u"注册F3失败", u"信息：", true},
        ShownCase{"OwnAsciiStaysA", 1252, true, "F3", "c", u"F3", u"c", false},
        ShownCase{"CallersTextDefaultCaptionOnWestern", 1252, false, "caf\xE9", nullptr, u"café",
                  u"信息：", true},
        ShownCase{"CallersTextDefaultCaptionOn936", 936, false, "\xD6\xD0", nullptr, u"中",
                  u"信息：", true},
        ShownCase{"CallersTextAndCaptionOnWestern", 1252, false, "\xD6\xD0", "c", u"ÖÐ", u"c",
                  false},
        ShownCase{"CallersTextAndCaptionOn936", 936, false, "\xD6\xD0", "c", u"中", u"c", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The error box's words are the program's own: ASCII goes to MessageBoxA untouched,
// anything else is converted from code page 936.
TEST(MessageBoxTexts, OwnTextBoxesUseTheWideCallOnlyBeyondAscii) {
  sim::Desktop desk;
  desk.onMessageBox([](const sim::MessageBoxInfo&) { return IDOK; });
  RunAsProcess(desk, [] {
    ShowTextBox(nullptr, "Out of memory.", TextCodePage::Own, "Vantrel", TextCodePage::Own,
                MB_ICONERROR);
    ShowTextBox(nullptr, kFailF3, TextCodePage::Own, "Vantrel", TextCodePage::Own, MB_ICONERROR);
  });
  const auto& boxes = desk.messageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_FALSE(boxes[0].unicode);
  EXPECT_EQ(boxes[0].text, "Out of memory.");
  EXPECT_EQ(boxes[0].caption, "Vantrel");
  EXPECT_EQ(boxes[0].style, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(boxes[1].unicode);
  EXPECT_EQ(boxes[1].shownText, u"注册F3失败");
  EXPECT_EQ(boxes[1].shownCaption, u"Vantrel");
  EXPECT_EQ(boxes[1].style, static_cast<UINT>(MB_ICONERROR));
}

}  // namespace
}  // namespace vantrel::testing

// What the user types into a box stays as typed, whatever the system's code
// page, and the keys of the window still do what they do.
#include <string>

#include "desktop/win32.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

// As an input method, the on-screen keyboard or the emoji panel deliver it:
// Western accents, CJK, an emoji (a surrogate pair) and Cyrillic.
const std::u16string kTyped = u"café 日本 üß \xD83D\xDE00 Ж";

struct CodePageCase {
  const char* name;
  UINT codePage;
  std::string bytes;     // a character in the code page, as another program posts it
  std::u16string shown;  // what the box shows of it
};

void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.name; }

class TypingTest : public ProgramTest, public ::testing::WithParamInterface<CodePageCase> {
 protected:
  TypingTest() : ProgramTest({.ansiCodePage = GetParam().codePage}) {}
};

TEST_P(TypingTest, TypedCharactersStayWholeAndTheKeysStillWork) {
  const CodePageCase& c = GetParam();
  const std::u16string text = kTyped + u"\r\n" + kTyped;
  HWND other = desk.otherProgramWindow("Editor");
  desk.otherProgramReadsFormat(CF_UNICODETEXT);
  desk.onIdle([&] {
    SetFocus(Box(1));
    desk.typeUnicode(kTyped);
    desk.press(VK_RETURN);
    desk.typeUnicode(kTyped);
    for (unsigned char byte : c.bytes) desk.typeChar(Box(2), byte);
  });
  desk.onIdle([&] {
    EXPECT_EQ(desk.wideText(Box(1)), text);
    EXPECT_EQ(desk.wideText(Box(2)), c.shown);
    desk.press(VK_TAB);
  });
  desk.onIdle([&] {
    EXPECT_EQ(desk.focus(), Box(2));
    desk.press({VK_SHIFT, VK_TAB});
  });
  desk.onIdle([&] {
    EXPECT_EQ(desk.focus(), Box(1));
    EXPECT_EQ(desk.wideText(Box(1)), text);  // no tab typed
    desk.activate(other);
    desk.press(VK_F1);
  });
  desk.onIdle([&] {
    ASSERT_EQ(desk.pastesOfOtherProgram().size(), 1u);
    EXPECT_EQ(desk.pastesOfOtherProgram()[0], sim::toUtf8(text));
    // CF_TEXT holds the box's text as the "A" calls read it.
    EXPECT_EQ(desk.clipboardText(), desk.text(Box(1)));
    desk.activate(Main());
  });
  desk.onIdle([&] {
    EXPECT_EQ(desk.focus(), Box(1));
    desk.press(VK_ESCAPE);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(desk.messageBoxes().empty());
}

INSTANTIATE_TEST_SUITE_P(CodePages, TypingTest,
                         ::testing::Values(CodePageCase{"Western1252", 1252, "\xE9", u"é"},
                                           CodePageCase{"Chinese936", 936, "\xC8\xD5", u"日"},
                                           CodePageCase{"Utf8", 65001, "\xE6\x97\xA5", u"日"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::testing

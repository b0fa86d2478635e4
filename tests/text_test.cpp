// Every character a box shows reaches the application, whatever the system's
// code page and the keyboard layout, and an application that asks for CF_TEXT
// gets the bytes it always got.
//
// Each row also says what the application got while only CF_TEXT was placed (as
// the box's ANSI text): the system then makes CF_UNICODETEXT from it in the code
// page of the keyboard layout active when the clipboard was closed, and the box's
// ANSI text has already lost what the system's code page cannot hold.
#include <string>

#include "desktop/win32.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

struct TextCase {
  const char* name;
  UINT codePage;        // the system's ANSI code page
  LANGID keyboard;      // the language of the active keyboard layout
  std::u16string text;  // what the box shows
  UINT format;          // what the application asks for
  // What it gets: for CF_UNICODETEXT the text (written here in UTF-16), for
  // CF_TEXT the bytes (in a std::string).
  std::u16string unicode;
  std::string ansi;
  std::u16string unicodeBefore;  // with CF_TEXT alone on the clipboard
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class TextTest : public ProgramTest, public ::testing::WithParamInterface<TextCase> {
 protected:
  TextTest() : ProgramTest({.ansiCodePage = GetParam().codePage}) {}
};

TEST_P(TextTest, TheApplicationGetsWhatTheBoxShows) {
  const TextCase& c = GetParam();
  const std::string want = c.format == CF_UNICODETEXT ? sim::toUtf8(c.unicode) : c.ansi;
  desk.setKeyboardLanguage(c.keyboard);
  HWND other = desk.otherProgramWindow("Editor");
  desk.otherProgramReadsFormat(c.format);
  desk.onIdle([&] {
    // The user copies the text in another program and pastes it into F1's box,
    // which then holds it whole.
    desk.otherProgramSetsClipboardUnicodeText(c.text);
    SendMessageA(Box(1), WM_PASTE, 0, 0);
    ASSERT_EQ(desk.wideText(Box(1)), c.text);
    desk.activate(other);
    desk.press(VK_F1);
  });
  ThenClose([&] {
    ASSERT_EQ(desk.pastesOfOtherProgram().size(), 1u);
    EXPECT_EQ(desk.pastesOfOtherProgram()[0], want);
    EXPECT_TRUE(desk.beeps().empty());
    if (c.format != CF_UNICODETEXT) return;
    // The same box's ANSI text alone on the clipboard, as it used to be placed.
    desk.otherProgramSetsClipboardText(desk.text(Box(1)));
    EXPECT_EQ(desk.clipboardUnicodeText(), c.unicodeBefore);
  });
  EXPECT_EQ(Run(), 0);
}

constexpr LANGID kEnglish = 0x0409, kRussian = 0x0419, kChinese = 0x0804;
const std::u16string kMixed = u"caf\u00E9 \u2013 \u65E5\u672C\u8A9E \U0001F600 na\u00EFve";
const std::u16string kGreeting = u"Gr\u00FC\u00DFe";
const std::u16string kChineseLines = u"\u4E2D\u6587 \U0001F600\r\nx";

INSTANTIATE_TEST_SUITE_P(
    CodePages, TextTest,
    ::testing::Values(
        // Characters outside the code page: they were lost on the way to CF_TEXT.
        TextCase{"WesternUnicodeReader", 1252, kEnglish, kMixed, CF_UNICODETEXT, kMixed, "",
                 u"caf\u00E9 \u2013 ??? ?? na\u00EFve"},
        TextCase{"WesternAnsiReader", 1252, kEnglish, kMixed, CF_TEXT, u"",
                 "caf\xE9 \x96 ??? ?? na\xEFve", u""},
        // A Russian layout made the system read code page 1252 bytes as 1251.
        TextCase{"RussianLayoutUnicodeReader", 1252, kRussian, kGreeting, CF_UNICODETEXT, kGreeting,
                 "", u"Gr\u044C\u042Fe"},
        TextCase{"RussianLayoutAnsiReader", 1252, kRussian, kGreeting, CF_TEXT, u"",
                 "Gr\xFC\xDF"
                 "e",
                 u""},
        // With the ANSI code page UTF-8 no locale has that code page.
        TextCase{"Utf8SystemUnicodeReader", 65001, kEnglish, kGreeting + u" \U0001F600",
                 CF_UNICODETEXT, kGreeting + u" \U0001F600", "",
                 u"Gr\u00C3\u00BC\u00C3\u0178e \u00F0\u0178\u02DC\u20AC"},
        TextCase{"Utf8SystemAnsiReader", 65001, kEnglish, kGreeting + u" \U0001F600", CF_TEXT, u"",
                 "Gr\xC3\xBC\xC3\x9F"
                 "e \xF0\x9F\x98\x80",
                 u""},
        // Code page 936 under an English layout: the bytes were read as 1252.
        TextCase{"ChineseSystemUnicodeReader", 936, kEnglish, kChineseLines, CF_UNICODETEXT,
                 kChineseLines, "", u"\u00D6\u00D0\u00CE\u00C4 ??\r\nx"},
        TextCase{"ChineseSystemAnsiReader", 936, kChinese, kChineseLines, CF_TEXT, u"",
                 "\xD6\xD0\xCE\xC4 ??\r\nx", u""},
        TextCase{"EmptyBox", 1252, kEnglish, u"", CF_UNICODETEXT, u"", "", u""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantrel::testing

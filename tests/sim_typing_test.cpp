// Typed characters on their way from the keyboard to an EDIT: in the character
// set of the window and of the calls that take and dispatch them.
#include <gtest/gtest.h>

#include <string>

#include "tests/sim_support.h"

namespace simtest {
namespace {

constexpr WCHAR kEdit[] = {'E', 'D', 'I', 'T', '\0'};
constexpr WCHAR kFirstText[] = {0x65E5, 'x', 0xD83D, 0xDE00, '\0'};  // 日x😀

struct Typed {
  const char* name;
  UINT codePage;
  std::u16string text;   // typed as KEYEVENTF_UNICODE units; empty: keys
  const char* keys;      // typed on the keyboard when text is empty
  std::u16string lossy;  // what the box holds when any step is "A"
  std::u16string whole;  // what it holds with a Unicode box and "W" calls
};

void PrintTo(const Typed& t, std::ostream* os) { *os << t.name; }

// How the loop takes and dispatches, and how the box was made.
struct Way {
  bool unicodeBox;
  bool wideCalls;
};

class SimTyping : public ::testing::TestWithParam<Typed> {
 protected:
  SimTyping() : desk({.ansiCodePage = GetParam().codePage}) {
    g_seen.clear();
    RegisterRecordingClass();
    parent = MakeTopLevel("P");
    ShowWindow(parent, SW_SHOW);
  }
  ~SimTyping() override { g_seen.clear(); }

  HWND MakeBox(bool unicode) {
    constexpr DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN;
    return unicode ? CreateWindowExW(0, kEdit, nullptr, style, 0, 0, 100, 50, parent, nullptr,
                                     nullptr, nullptr)
                   : CreateWindowExA(0, "EDIT", "", style, 0, 0, 100, 50, parent, nullptr, nullptr,
                                     nullptr);
  }

  std::u16string TypeInto(const Way& way) {
    HWND box = MakeBox(way.unicodeBox);
    SetFocus(box);
    const Typed& t = GetParam();
    if (t.text.empty()) {
      desk.type(t.keys);
    } else {
      desk.typeUnicode(t.text);
    }
    MSG msg;
    while (way.wideCalls ? PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)
                         : PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      if (way.wideCalls) {
        DispatchMessageW(&msg);
      } else {
        DispatchMessageA(&msg);
      }
    }
    std::u16string got = desk.wideText(box);
    DestroyWindow(box);
    return got;
  }

  sim::Desktop desk;
  HWND parent = nullptr;
};

TEST_P(SimTyping, OnlyAUnicodeBoxFedByWCallsKeepsEveryCharacter) {
  const Typed& t = GetParam();
  EXPECT_EQ(TypeInto({.unicodeBox = false, .wideCalls = false}), t.lossy) << "ANSI box, A calls";
  EXPECT_EQ(TypeInto({.unicodeBox = true, .wideCalls = false}), t.lossy) << "Unicode box, A calls";
  EXPECT_EQ(TypeInto({.unicodeBox = false, .wideCalls = true}), t.lossy) << "ANSI box, W calls";
  EXPECT_EQ(TypeInto({.unicodeBox = true, .wideCalls = true}), t.whole) << "Unicode box, W calls";
}

const std::u16string kEmoji = u"\xD83D\xDE00";  // 😀, a surrogate pair

INSTANTIATE_TEST_SUITE_P(
    CharactersByCodePage, SimTyping,
    ::testing::Values(Typed{"Ascii1252", 1252, u"Az~", "", u"Az~", u"Az~"},
                      Typed{"Ascii936", 936, u"Az~", "", u"Az~", u"Az~"},
                      Typed{"Accents1252", 1252, u"café üß", "", u"café üß", u"café üß"},
                      // GBK has the pinyin vowels but not ß.
                      Typed{"Accents936", 936, u"café üß", "", u"café ü?", u"café üß"},
                      Typed{"Accents65001", 65001, u"café üß", "", u"café üß", u"café üß"},
                      Typed{"Cyrillic1252", 1252, u"Жж", "", u"??", u"Жж"},
                      Typed{"Cyrillic936", 936, u"Жж", "", u"Жж", u"Жж"},
                      Typed{"Cyrillic65001", 65001, u"Жж", "", u"Жж", u"Жж"},
                      Typed{"Cjk1252", 1252, u"日本", "", u"??", u"日本"},
                      Typed{"Cjk936", 936, u"日本", "", u"日本", u"日本"},
                      Typed{"Cjk65001", 65001, u"日本", "", u"日本", u"日本"},
                      // Each half of the pair on its own: no code page holds it.
                      Typed{"Emoji1252", 1252, kEmoji, "", u"??", kEmoji},
                      Typed{"Emoji936", 936, kEmoji, "", u"??", kEmoji},
                      Typed{"Emoji65001", 65001, kEmoji, "", u"??", kEmoji},
                      Typed{"EnterAndTab1252", 1252, u"", "a\nb\tc", u"a\r\nb\tc", u"a\r\nb\tc"},
                      Typed{"EnterAndTab936", 936, u"", "a\nb\tc", u"a\r\nb\tc", u"a\r\nb\tc"},
                      Typed{"EnterAndTab65001", 65001, u"", "a\nb\tc", u"a\r\nb\tc", u"a\r\nb\tc"}),
    [](const auto& info) { return std::string(info.param.name); });

using UnicodeWindows = SimTest;

TEST_F(UnicodeWindows, OnlyASystemClassMadeWithTheWCallIsUnicode) {
  HWND parent = MakeTopLevel("P");
  EXPECT_FALSE(IsWindowUnicode(parent));
  EXPECT_FALSE(IsWindowUnicode(MakeChild(parent, 1, "EDIT")));
  constexpr WCHAR kRecording[] = {'S', 'i', 'm', 'T', 'e', 's', 't', 'R', 'e',
                                  'c', 'o', 'r', 'd', 'i', 'n', 'g', '\0'};
  // A class registered with an "A" procedure stays ANSI whatever the call.
  EXPECT_FALSE(IsWindowUnicode(CreateWindowExW(0, kRecording, nullptr, WS_CHILD, 0, 0, 1, 1, parent,
                                               nullptr, nullptr, nullptr)));
  HWND box = CreateWindowExW(0, kEdit, kFirstText, WS_CHILD | ES_MULTILINE, 0, 0, 1, 1, parent,
                             nullptr, nullptr, nullptr);
  EXPECT_TRUE(IsWindowUnicode(box));
  // Its first text is kept whole; the "A" calls still read it in the code page.
  EXPECT_EQ(desk.wideText(box), std::u16string(kFirstText));
  char ansi[16] = {};
  EXPECT_EQ(GetWindowTextA(box, ansi, sizeof ansi), 4);
  EXPECT_STREQ(ansi, "?x??");
}

TEST(UnicodeWindowsAt936, BytesPostedToAUnicodeBoxAreJoinedIntoTheirCharacter) {
  sim::Desktop gbk({.ansiCodePage = 936});
  RegisterRecordingClass();
  HWND parent = MakeTopLevel("P");
  HWND box = CreateWindowExW(0, kEdit, nullptr, WS_CHILD | ES_MULTILINE, 0, 0, 1, 1, parent,
                             nullptr, nullptr, nullptr);
  // 日 in code page 936, as another program posts it with PostMessageA, taken
  // and dispatched once with each pair of calls.
  for (const bool wide : {true, false}) {
    gbk.typeChar(box, 0xC8);
    gbk.typeChar(box, 0xD5);
    MSG msg;
    while (wide ? PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)
                : PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (wide) {
        DispatchMessageW(&msg);
      } else {
        DispatchMessageA(&msg);
      }
    }
  }
  EXPECT_EQ(gbk.wideText(box), u"日日");
}

}  // namespace
}  // namespace simtest

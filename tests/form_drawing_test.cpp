// What the window and its labels draw, and the colours of the text boxes.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "desktop/win32.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

using DrawingTest = ProgramTest;

// The checks sit in the lambda because they need live windows: Run() runs it and then sees the
// window closed, so handles are looked up inside.
TEST_F(DrawingTest, LabelDrawsEachKeyNameAtItsRowAndDeletesWhatItMade) {
  ThenClose([&] {
    HWND label = Child(kLabel1ChildId);
    // Counted before the paint, so that the comparison below measures this one paint and not what
    // the window made at its start.
    const int liveBefore = desk.liveGdiObjects();
    sim::PaintRecord paint = desk.paint(label);
    // The label's text stays the names with six line breaks after each; the
    // names are drawn one by one, each at the top of its row of boxes, 72
    // pixels apart, from the label's left edge.
    EXPECT_EQ(desk.text(label),
              "F1\r\n\r\n\r\n\r\n\r\n\r\nF2\r\n\r\n\r\n\r\n\r\n\r\n"
              "F3\r\n\r\n\r\n\r\n\r\n\r\nF4\r\n\r\n\r\n\r\n\r\n\r\n"
              "F5\r\n\r\n\r\n\r\n\r\n\r\n");
    std::vector<std::pair<std::string, int>> names;
    // Each rectangle keeps the label's full 16 x 368 pixels except for its top, which moves down a
    // row: a box of 64 plus a gap of 8. F3 is the third name, so its top is 2 * 72 = 144.
    for (const sim::DrawTextCall& text : paint.texts) {
      names.emplace_back(text.text, text.rect.top);
      EXPECT_EQ(text.rect.left, 0);
      EXPECT_EQ(text.rect.right, 16);
      EXPECT_EQ(text.rect.bottom, 368);
      EXPECT_EQ(text.font, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
      EXPECT_EQ(text.textColor, 0x000000u);
      // An opaque mode would paint a background of its own behind the letters, over the fill.
      EXPECT_EQ(text.bkMode, TRANSPARENT);
    }
    EXPECT_EQ(names, (std::vector<std::pair<std::string, int>>{
                         {"F1", 0}, {"F2", 72}, {"F3", 144}, {"F4", 216}, {"F5", 288}}));
    // The whole label is filled with the face colour, and nothing it made is left over.
    ASSERT_EQ(paint.fills.size(), 1u);
    EXPECT_EQ(paint.fills[0].color, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(paint.fills[0].rect.left, 0);
    EXPECT_EQ(paint.fills[0].rect.top, 0);
    EXPECT_EQ(paint.fills[0].rect.right, 16);
    EXPECT_EQ(paint.fills[0].rect.bottom, 368);
    EXPECT_EQ(desk.liveGdiObjects(), liveBefore);
    // Counted apart because the font belongs to the system: the label may select it but must not
    // delete it.
    EXPECT_EQ(paint.stockObjectsDeleted, 0);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(DrawingTest, NothingIsDrawnOrMadeForAnEmptyUpdateArea) {
  ThenClose([&] {
    for (HWND hwnd : {Main(), Child(kLabel1ChildId), Child(kLabel2ChildId)}) {
      // The rectangle is given on purpose: without one, paint() covers the whole client area, as
      // in the label test above.
      sim::PaintRecord paint = desk.paint(hwnd, RECT{0, 0, 0, 0});
      EXPECT_TRUE(paint.texts.empty());
      EXPECT_TRUE(paint.fills.empty());
      // Stricter than made equals deleted: the handler has to leave before it makes anything.
      EXPECT_EQ(paint.objectsCreated, 0);
    }
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(DrawingTest, MainWindowFillsTheUpdateAreaInTheCurrentSystemColour) {
  ThenClose([&] {
    sim::PaintRecord first = desk.paint(Main(), RECT{10, 20, 30, 40});
    ASSERT_EQ(first.fills.size(), 1u);
    // The fill has to keep to the update area, from 10 to 40 here, and not spread over the 364 x
    // 366 client area.
    EXPECT_EQ(first.fills[0].rect.left, 10);
    EXPECT_EQ(first.fills[0].rect.bottom, 40);
    EXPECT_EQ(first.fills[0].color, GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(first.objectsCreated, first.objectsDeleted);
    EXPECT_EQ(first.stockObjectsDeleted, 0);

    // No message tells the window of this change, so the second paint passes only if the colour is
    // looked up at each paint. The value has three different bytes, which would show red and blue
    // swapped.
    desk.setSysColor(COLOR_BTNFACE, 0x00123456);
    sim::PaintRecord second = desk.paint(Main());
    ASSERT_EQ(second.fills.size(), 1u);
    EXPECT_EQ(second.fills[0].color, 0x00123456u);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_F(DrawingTest, TextBoxesAreBlackOnWhite) {
  ThenClose([&] {
    for (int key = 1; key <= 10; ++key) {
      sim::PaintRecord paint = desk.paint(Box(key));
      // The values below are the answer to the box's colour message and mean nothing if it was not
      // sent.
      ASSERT_TRUE(paint.ctlColorSent);
      // The system's own brush, which follows the scheme and is never deleted.
      EXPECT_EQ(paint.ctlBrush, GetSysColorBrush(COLOR_WINDOW));
      EXPECT_EQ(paint.ctlBrushColor, 0xFFFFFFu);
      EXPECT_EQ(paint.ctlTextColor, 0x000000u);
      // The brush fills the box and this colour lies behind the letters. They must agree, or the
      // text would stand on a band of another colour.
      EXPECT_EQ(paint.ctlBkColor, 0xFFFFFFu);
    }
  });
  EXPECT_EQ(Run(), 0);
}

// Colours of a scheme like Windows' "High Contrast Black".
constexpr COLORREF kHighFace = 0x000000, kHighText = 0xFFFFFF;
constexpr COLORREF kHighWindow = 0x000000, kHighWindowText = 0xFFFFFF;

// Paints both controls afresh, so it checks the colours in force at the call. A failed ASSERT
// leaves this helper alone; the calling test goes on.
void ExpectSchemeColours(sim::Desktop& desk, HWND label, HWND box, COLORREF face, COLORREF text,
                         COLORREF window, COLORREF windowText) {
  sim::PaintRecord labelPaint = desk.paint(label);
  // Without the count, a label that draws no names would pass the loop below.
  ASSERT_EQ(labelPaint.texts.size(), 5u);
  for (const sim::DrawTextCall& name : labelPaint.texts) EXPECT_EQ(name.textColor, text);
  ASSERT_EQ(labelPaint.fills.size(), 1u);
  EXPECT_EQ(labelPaint.fills[0].color, face);
  sim::PaintRecord boxPaint = desk.paint(box);
  ASSERT_TRUE(boxPaint.ctlColorSent);
  EXPECT_EQ(boxPaint.ctlBrushColor, window);
  EXPECT_EQ(boxPaint.ctlBkColor, window);
  EXPECT_EQ(boxPaint.ctlTextColor, windowText);
}

TEST_F(DrawingTest, AHighContrastSchemeAtStartIsFollowed) {
  // Set before Run(), so the window is created under this scheme and gets no message about a
  // change.
  desk.setSysColor(COLOR_BTNFACE, kHighFace);
  desk.setSysColor(COLOR_BTNTEXT, kHighText);
  desk.setSysColor(COLOR_WINDOW, kHighWindow);
  desk.setSysColor(COLOR_WINDOWTEXT, kHighWindowText);
  ThenClose([&] {
    for (int key : {1, 6}) {
      SCOPED_TRACE(key);
      ExpectSchemeColours(desk, Child(key == 1 ? kLabel1ChildId : kLabel2ChildId), Box(key),
                          kHighFace, kHighText, kHighWindow, kHighWindowText);
    }
  });
  EXPECT_EQ(Run(), 0);
}

// The messages that tell a window the system's colours changed: a new colour
// scheme, high contrast turned on or off, another visual theme.
struct SchemeMessage {
  UINT message;
  WPARAM wParam;
};

// Names the parameter in test output. std::hex stays in force for the second number too: the high
// contrast row prints as message 0x1a wParam 0x43.
void PrintTo(const SchemeMessage& m, std::ostream* os) {
  *os << "message 0x" << std::hex << m.message << " wParam 0x" << m.wParam;
}

class SchemeChangeTest : public ProgramTest, public ::testing::WithParamInterface<SchemeMessage> {};

TEST_P(SchemeChangeTest, EverythingIsDrawnAgainInTheNewColoursAndNothingIsMade) {
  ThenClose([&] {
    // Painting once in the old colours also gives a remembered colour the chance to show: it would
    // come back in the checks after the change.
    ExpectSchemeColours(desk, Child(kLabel1ChildId), Box(3), GetSysColor(COLOR_BTNFACE), 0x000000,
                        0xFFFFFF, 0x000000);
    const int liveBefore = desk.liveGdiObjects();
    // Cleared after the first paints, so the calls read below come from the change alone.
    desk.clearCalls();
    if (GetParam().message == WM_SYSCOLORCHANGE) {
      // Nothing is sent by hand in this branch, while setSysColor in the other is silent and needs
      // the send after it. There all four colours are set first, so the handler already finds the
      // new ones.
      desk.changeSysColors({{COLOR_BTNFACE, kHighFace},
                            {COLOR_BTNTEXT, kHighText},
                            {COLOR_WINDOW, kHighWindow},
                            {COLOR_WINDOWTEXT, kHighWindowText}});
    } else {
      desk.setSysColor(COLOR_BTNFACE, kHighFace);
      desk.setSysColor(COLOR_BTNTEXT, kHighText);
      desk.setSysColor(COLOR_WINDOW, kHighWindow);
      desk.setSysColor(COLOR_WINDOWTEXT, kHighWindowText);
      desk.send(Main(), GetParam().message, GetParam().wParam, 0);
    }
    // No brush is made or deleted: the system's brushes take the new colours.
    EXPECT_TRUE(desk.calls("CreateSolidBrush").empty());
    EXPECT_TRUE(desk.calls("DeleteObject").empty());
    EXPECT_EQ(desk.liveGdiObjects(), liveBefore);
    EXPECT_EQ(desk.gdiFaults(), 0);
    // The window and its twelve controls are to be drawn again.
    std::vector<HWND> invalidated;
    for (const sim::Call& call : desk.calls("InvalidateRect")) {
      invalidated.push_back(reinterpret_cast<HWND>(call.args[0]));
    }
    // Controls() leaves out the ten hidden key names, which show nothing. The search accepts any
    // order and further calls.
    std::vector<HWND> expected = Controls();
    expected.push_back(Main());
    for (HWND hwnd : expected) {
      EXPECT_NE(std::find(invalidated.begin(), invalidated.end(), hwnd), invalidated.end());
    }
    for (int key = 1; key <= 10; ++key) {
      SCOPED_TRACE(key);
      ExpectSchemeColours(desk, Child(key <= 5 ? kLabel1ChildId : kLabel2ChildId), Box(key),
                          kHighFace, kHighText, kHighWindow, kHighWindowText);
    }
    // Asked again because the paints above use the brushes after the change, when a wrongly
    // deleted one would be noticed.
    EXPECT_EQ(desk.gdiFaults(), 0);
  });
  EXPECT_EQ(Run(), 0);
}

INSTANTIATE_TEST_SUITE_P(Messages, SchemeChangeTest,
                         ::testing::Values(SchemeMessage{WM_SYSCOLORCHANGE, 0},
                                           SchemeMessage{WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST},
                                           SchemeMessage{WM_THEMECHANGED, 0}));

TEST_F(DrawingTest, ASettingThatChangesNoColourDrawsNothingAgain) {
  ThenClose([&] {
    // Drops what the window invalidated while it was starting.
    desk.clearCalls();
    // WM_SETTINGCHANGE comes for many settings, and wParam tells which. Neither the wallpaper nor
    // 0 is SPI_SETHIGHCONTRAST, so a handler that ignored wParam would fail here.
    desk.send(Main(), WM_SETTINGCHANGE, SPI_SETDESKWALLPAPER, 0);
    desk.send(Main(), WM_SETTINGCHANGE, 0, 0);
    EXPECT_TRUE(desk.calls("InvalidateRect").empty());
  });
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace vantrel::testing

// The window on monitors of different scales: moved onto one, it is laid out
// as a start there lays it out, its boxes keep what the user put in them, and
// the fonts it makes for a scale are made once and go with the window. On
// Windows 7, which has no per-monitor scale, it stays as it was. And every
// key name is drawn whole beside its box, also where the system's font makes
// it wider than its label.
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "desktop/win32.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

// What a look at the window finds: the client area, every child's place in
// it (all twenty-two, in Z order: id, left, top, right, bottom), the height
// (em) of each box's font, and each key name as the labels draw it (its text,
// its top in the client area, its font's em).
struct Layout {
  int clientWidth = 0, clientHeight = 0;
  std::vector<std::array<int, 5>> children;
  std::vector<int> boxFontHeights;
  std::vector<std::tuple<std::string, int, int>> names;
};

RECT InClient(const sim::Desktop& desk, HWND main, HWND child) {
  RECT r = desk.windowRect(child);
  POINT origin{0, 0};
  ClientToScreen(main, &origin);
  OffsetRect(&r, -origin.x, -origin.y);
  return r;
}

int EmOf(const sim::Desktop& desk, HFONT font) {
  const auto info = desk.fontInfo(font);
  return info ? info->height : -1;
}

Layout LookAt(sim::Desktop& desk) {
  HWND main = desk.topLevel("Vantrel");
  Layout layout;
  const RECT client = desk.clientRect(main);
  layout.clientWidth = client.right;
  layout.clientHeight = client.bottom;
  for (HWND child : desk.children(main)) {
    const RECT r = InClient(desk, main, child);
    layout.children.push_back({GetDlgCtrlID(child), r.left, r.top, r.right, r.bottom});
  }
  for (int id : kSlotBoxChildIds)
    layout.boxFontHeights.push_back(EmOf(desk, desk.font(desk.child(main, id))));
  for (int id : {kLabel1ChildId, kLabel2ChildId}) {
    HWND label = desk.child(main, id);
    const int top = InClient(desk, main, label).top;
    for (const sim::DrawTextCall& call : desk.paint(label).texts) {
      for (const sim::TextLine& line : call.lines) {
        if (!line.text.empty())
          layout.names.emplace_back(line.text, top + line.top, EmOf(desk, call.font));
      }
    }
  }
  return layout;
}

void ExpectSameLayout(const Layout& got, const Layout& want) {
  EXPECT_EQ(got.clientWidth, want.clientWidth);
  EXPECT_EQ(got.clientHeight, want.clientHeight);
  EXPECT_EQ(got.children, want.children);
  EXPECT_EQ(got.boxFontHeights, want.boxFontHeights);
  EXPECT_EQ(got.names, want.names);
}

// A laptop at 150 % (the primary monitor, so 144 DPI is the system DPI) with
// an external monitor at 100 % to its right.
sim::Options TwoMonitors() {
  sim::Options options;
  options.monitors = {{RECT{0, 0, 1536, 1152}, 144}, {RECT{1536, 0, 1536 + 1024, 768}, 96}};
  return options;
}

sim::Options OneMonitor(int dpi, int width, int height) {
  sim::Options options;
  options.systemDpi = dpi;
  options.screenWidth = width;
  options.screenHeight = height;
  return options;
}

// How the window is laid out by a start on a display of these options.
Layout LayoutOfAStart(sim::Options options) {
  sim::Desktop desk(options);
  ResetProcessState();
  Layout layout;
  desk.onIdle([&] {
    layout = LookAt(desk);
    desk.close(desk.topLevel("Vantrel"));
  });
  EXPECT_EQ(desk.run(&RunProgram), 0);
  return layout;
}

int Delivered(const sim::Desktop& desk, HWND hwnd, UINT message) {
  int n = 0;
  for (const sim::Delivery& d : desk.deliveries()) n += d.hwnd == hwnd && d.message == message;
  return n;
}

TEST(MonitorDpi, MovedToAMonitorOfAnotherScaleTheWindowIsLaidOutAsAStartThereAndKeepsTheUsersWork) {
  const Layout at96 = LayoutOfAStart(OneMonitor(96, 1024, 768));
  const Layout at144 = LayoutOfAStart(OneMonitor(144, 1536, 1152));
  // A start at 96 DPI keeps the form's own outer size, at 144 the client area is scaled.
  ASSERT_EQ(at96.clientWidth, 364);
  ASSERT_EQ(at144.clientWidth, 546);

  sim::Desktop desk(TwoMonitors());
  ResetProcessState();
  auto main = [&] { return desk.topLevel("Vantrel"); };
  auto box = [&](int key) { return desk.child(main(), kSlotBoxChildIds[key - 1]); };
  desk.onIdle([&] {
    ExpectSameLayout(LookAt(desk), at144);
    EXPECT_EQ(desk.dpiOf(main()), 144);
    // The user's work: texts in two boxes, part of one selected, the focus in F3's box.
    SendMessageA(box(1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("first"));
    SendMessageA(box(3), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("third text"));
    desk.activate(main());
    SetFocus(box(3));
    SendMessageA(box(3), EM_SETSEL, 2, 7);
    desk.clearDeliveries();

    for (const auto& [monitor, want, dpi] :
         {std::tuple{std::size_t{1}, &at96, 96}, std::tuple{std::size_t{0}, &at144, 144}}) {
      SCOPED_TRACE(dpi);
      const RECT suggested = desk.moveToMonitor(main(), monitor);
      EXPECT_EQ(Delivered(desk, main(), WM_DPICHANGED), 1);
      desk.clearDeliveries();
      EXPECT_EQ(desk.dpiOf(main()), dpi);
      // It takes the suggested rectangle, which is the size a start at that DPI has.
      const RECT outer = desk.windowRect(main());
      EXPECT_EQ(outer.left, suggested.left);
      EXPECT_EQ(outer.top, suggested.top);
      EXPECT_EQ(outer.right, suggested.right);
      EXPECT_EQ(outer.bottom, suggested.bottom);
      if (dpi == 96) {
        EXPECT_EQ(outer.right - outer.left, 370);
        EXPECT_EQ(outer.bottom - outer.top, 395);
        EXPECT_GE(outer.left, 1536) << "on the second monitor";
      }
      ExpectSameLayout(LookAt(desk), *want);
      EXPECT_EQ(desk.text(box(1)), "first");
      EXPECT_EQ(desk.text(box(3)), "third text");
      EXPECT_EQ(desk.selection(box(3)), (std::pair<DWORD, DWORD>{2, 7}));
      EXPECT_EQ(desk.focus(), box(3));
      EXPECT_EQ(desk.active(), main());
    }
    desk.close(main());
  });
  EXPECT_EQ(desk.run(&RunProgram), 0);
  EXPECT_EQ(desk.gdiFaults(), 0);
}

TEST(MonitorDpi, TenMovesMakeOneFontForTheOtherScaleAndLeakNothing) {
  sim::Desktop desk(TwoMonitors());
  ResetProcessState();
  int liveAfterFirstTrip = -1;
  desk.onIdle([&] {
    HWND main = desk.topLevel("Vantrel");
    const int liveAtStart = desk.liveGdiObjects();
    for (int move = 1; move <= 10; ++move) {
      desk.moveToMonitor(main, move % 2 ? 1 : 0);
      // Each move paints the labels again, in the font of the DPI.
      desk.paint(desk.child(main, kLabel1ChildId));
      desk.paint(desk.child(main, kLabel2ChildId));
      if (move == 2) liveAfterFirstTrip = desk.liveGdiObjects();
    }
    // One font for 96 DPI, kept for the next time; 144 is the system's own.
    EXPECT_EQ(liveAfterFirstTrip, liveAtStart + 1);
    EXPECT_EQ(desk.liveGdiObjects(), liveAfterFirstTrip);
    EXPECT_EQ(desk.calls("CreateFontIndirectA").size(), 1u);
    desk.close(main);
  });
  EXPECT_EQ(desk.run(&RunProgram), 0);
  EXPECT_EQ(desk.gdiFaults(), 0);
  EXPECT_EQ(desk.faults(), std::vector<std::string>{});
}

TEST(MonitorDpi, AfterTheWindowGoesEveryFontItMadeIsDeleted) {
  sim::Desktop desk(TwoMonitors());
  ResetProcessState();
  HFONT madeFor96 = nullptr;
  desk.onIdle([&] {
    HWND main = desk.topLevel("Vantrel");
    desk.moveToMonitor(main, 1);
    madeFor96 = desk.font(desk.child(main, kSlotBoxChildIds[0]));
    desk.close(main);
  });
  EXPECT_EQ(desk.run(&RunProgram), 0);
  const auto info = desk.fontInfo(madeFor96);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->stock);
  EXPECT_TRUE(info->deleted);
  EXPECT_EQ(desk.gdiFaults(), 0);
}

TEST(MonitorDpi, OnWindows7TheWindowKeepsTheSystemScaleEverywhere) {
  const Layout at144 = LayoutOfAStart(OneMonitor(144, 1536, 1152));
  sim::Options options = TwoMonitors();
  options.windows7 = true;
  sim::Desktop desk(options);
  ResetProcessState();
  desk.onIdle([&] {
    HWND main = desk.topLevel("Vantrel");
    ExpectSameLayout(LookAt(desk), at144);
    const RECT before = desk.windowRect(main);
    desk.clearDeliveries();
    desk.moveToMonitor(main, 1);
    EXPECT_EQ(Delivered(desk, main, WM_DPICHANGED), 0);
    const RECT after = desk.windowRect(main);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
    ExpectSameLayout(LookAt(desk), at144);
    desk.close(main);
  });
  EXPECT_EQ(desk.run(&RunProgram), 0);
  // It looked for the calls and, not finding them, made no font of its own.
  EXPECT_FALSE(desk.calls("GetProcAddress").empty());
  EXPECT_TRUE(desk.calls("CreateFontIndirectA").empty());
  EXPECT_TRUE(desk.calls("GetDpiForWindow").empty());
}

// A Chinese system's GUI font: 16-pixel lines and wider Latin letters and
// digits at 96 DPI, so that "F10" (21 pixels, 20 of ink) is wider than its
// 18-pixel label; a wider font still, whose "F10" would reach its box.
sim::Options Chinese(sim::Options options, int charWidth96 = 7) {
  options.ansiCodePage = 936;
  options.guiFontLine96 = 16;
  options.guiFontCharWidth96 = charWidth96;
  return options;
}

struct FitCase {
  const char* name;
  sim::Options options;
  int moveTo;  // a monitor to move the window to first; -1 for none
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class KeyNamesFit : public ::testing::TestWithParam<FitCase> {};

// Whether a name goes on past its label: its advance is wider (1) or not (0).
int GoesPastLabel(const std::string& text, int charWidth, int labelWidth) {
  return static_cast<int>(text.size()) * charWidth > labelWidth ? 1 : 0;
}

// A name as drawn: its text, where (in the main window's client area), in what font.
struct DrawnName {
  std::string text;
  int left, top;
  HFONT font;
};

std::vector<DrawnName> NamesDrawn(const sim::PaintRecord& paint, POINT offset) {
  std::vector<DrawnName> names;
  for (const sim::DrawTextCall& call : paint.texts) {
    for (const sim::TextLine& line : call.lines) {
      if (!line.text.empty()) {
        names.push_back({line.text, offset.x + call.rect.left, offset.y + line.top, call.font});
      }
    }
  }
  return names;
}

TEST_P(KeyNamesFit, EveryNameIsDrawnWholeBeforeItsBoxAndOnlyOneThatWouldReachItSmaller) {
  const FitCase& c = GetParam();
  const int width96 = c.options.guiFontCharWidth96 ? c.options.guiFontCharWidth96 : 5;
  // The simulated glyphs ink all of their advance but its last column.
  auto ink = [](const std::string& text, int charWidth) {
    return static_cast<int>(text.size()) * charWidth - 1;
  };
  sim::Desktop desk(c.options);
  ResetProcessState();
  desk.onIdle([&] {
    HWND main = desk.topLevel("Vantrel");
    if (c.moveTo >= 0) desk.moveToMonitor(main, static_cast<std::size_t>(c.moveTo));
    const HFONT windowFont = desk.font(desk.child(main, kSlotBoxChildIds[0]));
    const auto windowFontInfo = desk.fontInfo(windowFont);
    ASSERT_TRUE(windowFontInfo);
    const sim::PaintRecord mainPaint = desk.paint(main);
    const std::vector<DrawnName> pastLabels = NamesDrawn(mainPaint, POINT{0, 0});
    std::size_t continued = 0;
    for (int id : {kLabel1ChildId, kLabel2ChildId}) {
      HWND label = desk.child(main, id);
      const RECT place = InClient(desk, main, label);
      const int width = place.right - place.left;
      // Up to a pixel short of the boxes to its right.
      const int reach = InClient(desk, main,
                                 desk.child(main, id == kLabel1ChildId ? kSlotBoxChildIds[0]
                                                                       : kSlotBoxChildIds[5]))
                            .left -
                        place.left - 1;
      const sim::PaintRecord paint = desk.paint(label);
      const std::vector<DrawnName> names = NamesDrawn(paint, POINT{place.left, place.top});
      EXPECT_EQ(names.size(), 5u);
      for (const DrawnName& name : names) {
        SCOPED_TRACE(name.text);
        const auto font = desk.fontInfo(name.font);
        ASSERT_TRUE(font);
        EXPECT_LE(ink(name.text, font->charWidth), reach) << "reaches its box";
        if (ink(name.text, windowFontInfo->charWidth) <= reach) {
          EXPECT_EQ(name.font, windowFont) << "a name that fits is drawn in the window's font";
        } else {
          EXPECT_LT(font->height, windowFontInfo->height);
          // As large as fits: a pixel more would not.
          EXPECT_GT(ink(name.text, MulDiv(font->height + 1, width96, 11)), reach);
          EXPECT_EQ(font->face, windowFontInfo->face);
        }
        // What goes past the label, the window draws: the same name, at the
        // same place, in the same size.
        int drawnPast = 0;
        for (const DrawnName& past : pastLabels) {
          if (past.text != name.text) continue;
          ++drawnPast;
          EXPECT_EQ(past.left, name.left);
          EXPECT_EQ(past.top, name.top);
          EXPECT_EQ(desk.fontInfo(past.font)->height, font->height);
        }
        EXPECT_EQ(drawnPast, static_cast<int>(GoesPastLabel(name.text, font->charWidth, width)));
        continued += static_cast<std::size_t>(drawnPast);
      }
      // The smaller fonts were made for the paint and went with it.
      EXPECT_EQ(paint.objectsCreated, paint.objectsDeleted);
    }
    EXPECT_EQ(continued, pastLabels.size()) << "the window draws only what goes past a label";
    EXPECT_EQ(mainPaint.objectsCreated, mainPaint.objectsDeleted);
    desk.close(main);
  });
  EXPECT_EQ(desk.run(&RunProgram), 0);
  EXPECT_EQ(desk.gdiFaults(), 0);
}

sim::Options ChineseTwoMonitors() { return Chinese(TwoMonitors()); }

INSTANTIATE_TEST_SUITE_P(
    Fonts, KeyNamesFit,
    ::testing::Values(FitCase{"Western, 96 DPI", OneMonitor(96, 1024, 768), -1},
                      FitCase{"Western, 144 DPI", OneMonitor(144, 1536, 1152), -1},
                      FitCase{"Chinese, 96 DPI", Chinese(OneMonitor(96, 1024, 768)), -1},
                      FitCase{"Chinese, 144 DPI", Chinese(OneMonitor(144, 1536, 1152)), -1},
                      FitCase{"Chinese, moved from 144 to 96 DPI", ChineseTwoMonitors(), 1},
                      FitCase{"a font wider still, 96 DPI", Chinese(OneMonitor(96, 1024, 768), 9),
                              -1}));

}  // namespace
}  // namespace vantrel::testing

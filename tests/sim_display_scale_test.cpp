// The simulated desktop at a display scale: the system DPI, the caption and the
// stock font that follow it, and MulDiv's rounding.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "sim/desktop.h"

namespace simtest {
namespace {

struct MulDivCase {
  int number, numerator, denominator;
  int result;
};

TEST(MulDiv, RoundsToTheNearestHalvesAwayFromZeroAndFailsWithMinusOne) {
  sim::Desktop desk;
  const MulDivCase cases[] = {
      {11, 120, 96, 14},         // 13.75
      {30, 120, 96, 38},         // 37.5: a half goes up
      {-30, 120, 96, -38},       // -37.5: and down below zero
      {5, 3, -2, -8},            // -7.5
      {-5, 3, -2, 8},            // 7.5
      {23, 144, 96, 35},         // 34.5
      {8, 120, 96, 10},          // exact
      {INT_MAX, 2, 2, INT_MAX},  // the product is worked out in 64 bits
      {INT_MAX, 2, 1, -1},       // too large for an int
      {5, 1, 0, -1},             // no divisor
  };
  for (const MulDivCase& c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.result)
        << c.number << " * " << c.numerator << " / " << c.denominator;
  }
}

constexpr char kPainterClass[] = "SimScalePainter";

// Draws three lines in DEFAULT_GUI_FONT from y = 5.
LRESULT CALLBACK ThreeLinePainter(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProcA(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT r{0, 5, 100, 200};
  DrawTextA(dc, "F1\r\n\r\nF2", -1, &r, DT_WORDBREAK);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
  return 0;
}

struct ScaleCase {
  int dpi;
  int caption;            // SM_CYCAPTION
  // At 120 DPI the scaled value would be 15 but the line is 16; at 144 it is 19 instead of 18, at
  // 192 it is 25 instead of 24.
  int guiLine;            // a line of DEFAULT_GUI_FONT: not 12 * dpi / 96 but for 96
  // Zero means the default font. A value given here does scale plainly: 16 at 96 DPI is 24 at 144.
  int guiFontLine96 = 0;  // the system's GUI font, when not Wine's Western one
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.dpi << " DPI";
  if (c.guiFontLine96) *os << ", a GUI font of " << c.guiFontLine96 << "-pixel lines";
}

class SystemDpi : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(SystemDpi, CaptionAndFontFollowItAndFramesKeepTheirWidth) {
  const ScaleCase c = GetParam();
  sim::Options options;
  options.systemDpi = c.dpi;
  options.guiFontLine96 = c.guiFontLine96;
  sim::Desktop desk(options);

  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), c.dpi);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), c.dpi);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 0) << "a released DC tells nothing";
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), c.caption);
  EXPECT_EQ(GetSystemMetrics(SM_CXFIXEDFRAME), 3);

  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Starting from an empty rectangle, the result is the margins themselves: at 96 DPI -3, -26, 3,
  // 3. Only the top depends on the DPI, through the caption.
  RECT frame{0, 0, 0, 0};
  ASSERT_TRUE(AdjustWindowRectEx(&frame, style, FALSE, 0));
  EXPECT_EQ(frame.left, -3);
  EXPECT_EQ(frame.top, -3 - c.caption);
  EXPECT_EQ(frame.right, 3);
  EXPECT_EQ(frame.bottom, 3);

  WNDCLASSA wc{};
  wc.lpfnWndProc = &ThreeLinePainter;
  wc.lpszClassName = kPainterClass;
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, kPainterClass, "P", style, 0, 0, 370, 395, nullptr, nullptr,
                                nullptr, nullptr);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 364);
  EXPECT_EQ(client.bottom, 395 - 6 - c.caption);

  const sim::PaintRecord paint = desk.paint(window);
  // One DrawTextA call is one record, with an entry for each of its lines, the empty one too. At
  // 120 DPI their tops are 5, 21 and 37.
  ASSERT_EQ(paint.texts.size(), 1u);
  const std::vector<sim::TextLine>& lines = paint.texts[0].lines;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "F1");
  EXPECT_EQ(lines[0].top, 5);
  EXPECT_EQ(lines[1].text, "");
  EXPECT_EQ(lines[1].top, 5 + c.guiLine);
  EXPECT_EQ(lines[2].text, "F2");
  EXPECT_EQ(lines[2].top, 5 + 2 * c.guiLine);
  DestroyWindow(window);
}

// A top-level window that answers WM_GETDPISCALEDSIZE with a size of its own
// when told to, and writes down each WM_DPICHANGED.
struct DpiChange {
  int dpi;
  RECT suggested;
  UINT dpiDuring;  // GetDpiForWindow while it is handled
};
// The window procedure reports to the tests through these globals, so a test clears g_changes
// before it makes its window, or messages of an earlier one would be counted.
std::vector<DpiChange> g_changes;
bool g_answersSize = false;

LRESULT CALLBACK DpiWatcher(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_GETDPISCALEDSIZE && g_answersSize) {
    *reinterpret_cast<SIZE*>(lParam) = SIZE{500, 400};
    // TRUE says the size has been filled in and is to be used. Otherwise the message goes on to
    // DefWindowProcA, and the desktop scales the old size linearly.
    return TRUE;
  }
  if (message == WM_DPICHANGED) {
    // The rectangle behind lParam is copied, as the pointer is good only during the message, and
    // the DPI is asked for now to show that it has already changed. The window is not moved to the
    // rectangle, which the move test relies on when it finds the window in its old place.
    g_changes.push_back(
        DpiChange{HIWORD(wParam), *reinterpret_cast<RECT*>(lParam), GetDpiForWindow(hwnd)});
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

sim::Options TwoMonitors(bool windows7) {
  sim::Options options;
  // The monitor at the origin is the primary one, at 144 DPI; the other, 1024 by 768 at 96 DPI,
  // starts at its right edge.
  options.monitors = {{RECT{0, 0, 1536, 1152}, 144}, {RECT{1536, 0, 2560, 768}, 96}};
  options.windows7 = windows7;
  return options;
}

HWND DpiWatcherWindow() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &DpiWatcher;
  wc.lpszClassName = "SimDpiWatcher";
  RegisterClassA(&wc);
  return CreateWindowExA(0, "SimDpiWatcher", "W", WS_CAPTION | WS_SYSMENU, 150, 300, 600, 450,
                         nullptr, nullptr, nullptr, nullptr);
}

// Looks a user32 function up at run time; the result is null when there is none, so callers check
// it first. The cast goes through a plain function pointer because compilers may warn about a
// direct cast between unlike function types.
template <typename Function>
Function Found(const char* name) {
  FARPROC f = GetProcAddress(GetModuleHandleA("user32.dll"), name);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(f));
}

TEST(PerMonitorDpi, AMoveAsksTheSizeThenSendsTheSuggestedRectangleAtTheNewDpi) {
  for (bool answers : {false, true}) {
    SCOPED_TRACE(answers ? "the window answers its size" : "linear scaling");
    sim::Desktop desk(TwoMonitors(false));
    g_changes.clear();
    g_answersSize = answers;
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1536) << "the primary monitor is the screen";
    HWND w = DpiWatcherWindow();
    EXPECT_EQ(GetDpiForWindow(w), 144u);
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.bottom, 450 - 6 - 35);

    // Only the size depends on the window's answer. Linear scaling takes 600 by 450 to 400 by 300;
    // the answer of 500 by 400 is used as it is. The top goes from 300 to 200 either way.
    const RECT suggested = desk.moveToMonitor(w, 1);
    // The top-left keeps its place on the monitor, scaled: 150 * 96 / 144.
    const RECT want{1536 + 100, 200, 1536 + 100 + (answers ? 500 : 400),
                    200 + (answers ? 400 : 300)};
    EXPECT_TRUE(EqualRect(&suggested, &want));
    ASSERT_EQ(g_changes.size(), 1u);
    EXPECT_EQ(g_changes[0].dpi, 96);
    EXPECT_EQ(g_changes[0].dpiDuring, 96u);
    EXPECT_TRUE(EqualRect(&g_changes[0].suggested, &want));
    // Not handled by the window's move: nothing moved it.
    const RECT outer = desk.windowRect(w);
    EXPECT_EQ(outer.left, 150);
    EXPECT_EQ(outer.right - outer.left, 600);
    // Its caption is drawn at its new DPI.
    GetClientRect(w, &client);
    EXPECT_EQ(client.bottom, 450 - 6 - 23);
    desk.moveToMonitor(w, 1);
    EXPECT_EQ(g_changes.size(), 1u) << "no change of DPI, no message";
    DestroyWindow(w);
  }
}

TEST(PerMonitorDpi, Windows7HasNoneOfTheCallsAndNoMessage) {
  for (bool windows7 : {false, true}) {
    SCOPED_TRACE(windows7 ? "Windows 7" : "Windows 10");
    sim::Desktop desk(TwoMonitors(windows7));
    g_changes.clear();
    for (const char* name :
         {"GetDpiForWindow", "SystemParametersInfoForDpi", "AdjustWindowRectExForDpi"}) {
      EXPECT_EQ(GetProcAddress(GetModuleHandleA("user32.dll"), name) != nullptr, !windows7) << name;
    }
    EXPECT_EQ(GetProcAddress(GetModuleHandleA("user32.dll"), "NoSuchFunction"), nullptr);
    HWND w = DpiWatcherWindow();
    desk.moveToMonitor(w, 1);
    EXPECT_EQ(g_changes.size(), windows7 ? 0u : 1u);
    EXPECT_EQ(desk.dpiOf(w), windows7 ? 144 : 96);
    if (windows7) {
      // With no message to leave the move to, the desktop places the window itself: its offset of
      // 150 is carried over unscaled, where Windows 10 would suggest 100.
      const RECT outer = desk.windowRect(w);
      EXPECT_EQ(outer.left, 1536 + 150) << "moved, its size kept";
      EXPECT_EQ(outer.right - outer.left, 600);
    }
    DestroyWindow(w);
  }
}

TEST(PerMonitorDpi, FontsAndFramesAtADpi) {
  sim::Options options;
  options.systemDpi = 144;
  sim::Desktop desk(options);
  using ForDpi = BOOL(WINAPI*)(UINT, UINT, LPVOID, UINT, UINT);
  auto parameters = Found<ForDpi>("SystemParametersInfoForDpi");
  ASSERT_TRUE(parameters);
  // The em is 11 * dpi / 96 rounded as MulDiv rounds: 13.75 gives 14 and 16.5 gives 17. A negative
  // lfHeight asks for an em height, not for the height of a line.
  for (auto [dpi, em] : {std::pair{96, 11}, std::pair{120, 14}, std::pair{144, 17}}) {
    LOGFONTW font{};
    EXPECT_TRUE(parameters(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0, dpi));
    EXPECT_EQ(font.lfHeight, -em) << dpi;
  }
  LOGFONTW font{};
  EXPECT_FALSE(parameters(SPI_GETICONTITLELOGFONT, 3, &font, 0, 96)) << "a wrong size";

  RECT frame{0, 0, 0, 0};
  auto adjust = Found<BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT)>("AdjustWindowRectExForDpi");
  ASSERT_TRUE(adjust);
  // The system is at 144 DPI, where the caption is 35; 23 shows that the DPI passed in is what
  // counts.
  EXPECT_TRUE(adjust(&frame, WS_CAPTION | WS_SYSMENU, FALSE, 0, 96));
  EXPECT_EQ(frame.top, -3 - 23);
  EXPECT_EQ(frame.bottom, 3);

  // The stock GUI font is made for the system DPI; one made from its LOGFONTA
  // at another height has that em, and every character the same advance.
  LOGFONTA gui{};
  ASSERT_EQ(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui),
            static_cast<int>(sizeof gui));
  EXPECT_EQ(gui.lfHeight, -17);
  EXPECT_STREQ(gui.lfFaceName, "MS Shell Dlg");
  gui.lfHeight = -11;
  HFONT made = CreateFontIndirectA(&gui);
  HDC dc = GetDC(nullptr);
  SIZE extent{};
  HGDIOBJ old = SelectObject(dc, made);
  // Three characters of 5 pixels each in a line of 12, as at 96 DPI, although the system is at
  // 144; the stock font selected next gives 8 and 19.
  EXPECT_TRUE(GetTextExtentPoint32A(dc, "F10", 3, &extent));
  EXPECT_EQ(extent.cx, 15);
  EXPECT_EQ(extent.cy, 12);
  SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  EXPECT_TRUE(GetTextExtentPoint32A(dc, "F10", 3, &extent));
  EXPECT_EQ(extent.cx, 3 * 8);
  EXPECT_EQ(extent.cy, 19);
  SelectObject(dc, old);

  // Drawn alone on a bitmap, each glyph inks its advance but the last column.
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 16, 12);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  SelectObject(memory, made);
  EXPECT_TRUE(PatBlt(memory, 0, 0, 16, 12, WHITENESS));
  EXPECT_EQ(GetPixel(memory, 0, 0), RGB(255, 255, 255));
  EXPECT_TRUE(TextOutA(memory, 0, 0, "F10", 3));
  std::string columns;
  // Row 5 runs through the glyphs: each inks four of its five columns, and the sixteenth column
  // lies past the text. The em of 11 covers rows 0 to 10, which leaves row 11 white.
  for (int x = 0; x < 16; ++x) columns += GetPixel(memory, x, 5) == RGB(0, 0, 0) ? '#' : '.';
  EXPECT_EQ(columns, "####.####.####..");
  EXPECT_EQ(GetPixel(memory, 0, 11), RGB(255, 255, 255)) << "an em down, no further";
  EXPECT_EQ(GetPixel(memory, 16, 0), CLR_INVALID);
  // Deleting a bitmap that a DC still holds fails and counts as a fault, and the bitmap lives on.
  // Putting the old one back first makes the same call succeed.
  EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
  EXPECT_EQ(desk.gdiFaults(), 1);
  SelectObject(memory, oldBitmap);
  EXPECT_TRUE(DeleteObject(bitmap));
  // The made font is still selected in this DC, so the DC has to go before the font can be
  // deleted. The one live object left is that font; the stock font is not counted.
  EXPECT_TRUE(DeleteDC(memory));
  ReleaseDC(nullptr, dc);
  EXPECT_EQ(desk.liveGdiObjects(), 1);
  EXPECT_TRUE(DeleteObject(made));
  EXPECT_EQ(desk.liveGdiObjects(), 0);
  EXPECT_EQ(desk.gdiFaults(), 1);
}

// The last two rows repeat 96 and 144 DPI with a font of 16-pixel lines: the captions stay the
// same and only the text's lines grow.
INSTANTIATE_TEST_SUITE_P(Scales, SystemDpi,
                         ::testing::Values(ScaleCase{96, 23, 12}, ScaleCase{120, 29, 16},
                                           ScaleCase{144, 35, 19}, ScaleCase{192, 46, 25},
                                           ScaleCase{96, 23, 16, 16}, ScaleCase{144, 35, 24, 16}));

}  // namespace
}  // namespace simtest

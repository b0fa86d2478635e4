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
  int guiLine;            // a line of DEFAULT_GUI_FONT: not 12 * dpi / 96 but for 96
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

INSTANTIATE_TEST_SUITE_P(Scales, SystemDpi,
                         ::testing::Values(ScaleCase{96, 23, 12}, ScaleCase{120, 29, 16},
                                           ScaleCase{144, 35, 19}, ScaleCase{192, 46, 25},
                                           ScaleCase{96, 23, 16, 16}, ScaleCase{144, 35, 24, 16}));

}  // namespace
}  // namespace simtest

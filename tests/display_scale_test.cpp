// The window at display scales of 100 % to 200 %: whole, every place and size
// scaled alike, and each key name level with its box, also where the system's
// GUI font has another line than Wine's Western one.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/win32.h"
#include "program_fixture.h"

namespace vantrel::testing {
namespace {

struct ScaleRow {
  int dpi;
  int screenWidth, screenHeight;  // the display the scale is used on
  int clientWidth, clientHeight;
  // The line of the system's GUI font at 96 DPI where it is not Wine's Western
  // one (12 pixels there): a Chinese system's is 16.
  int guiFontLine96 = 0;
};

void PrintTo(const ScaleRow& row, std::ostream* os) {
  *os << row.dpi << " DPI";
  if (row.guiFontLine96) *os << ", a GUI font of " << row.guiFontLine96 << "-pixel lines";
}

// 96 DPI: the outer size is 370 x 395 and the client area what the frame leaves.
// Elsewhere: the 96-DPI client area of 364 x 366 scaled, with the frame of that DPI.
constexpr ScaleRow kScales[] = {
    // Wine's Western GUI font.
    {96, 1024, 768, 364, 366},
    {120, 1280, 960, 455, 458},
    {144, 1536, 1152, 546, 549},
    {192, 2048, 1536, 728, 732},
    // A Chinese GUI font.
    {96, 1024, 768, 364, 366, 16},
    {144, 1536, 1152, 546, 549, 16},
};

// At 96 DPI, from the top of the Z order: child id, left, top, width, height.
struct Place {
  int id, left, top, width, height;
};
constexpr Place kPlacesAt96[] = {
    {210, 210, 296, 144, 64}, {200, 210, 224, 144, 64}, {190, 210, 152, 144, 64},
    {180, 210, 80, 144, 64},  {170, 210, 8, 144, 64},   {160, 186, 8, 18, 368},
    {150, 30, 296, 144, 64},  {140, 30, 224, 144, 64},  {130, 30, 152, 144, 64},
    {120, 30, 80, 144, 64},   {110, 30, 8, 144, 64},    {100, 6, 8, 16, 368},
};

// Pixels at 96 DPI at another DPI, to the nearest pixel, halves up.
int Scaled(int pixels, int dpi) { return static_cast<int>(std::floor(pixels * dpi / 96.0 + 0.5)); }

class DisplayScaleTest : public ProgramTest, public ::testing::WithParamInterface<ScaleRow> {
 protected:
  DisplayScaleTest() : ProgramTest(OptionsFor(GetParam())) {}

  static sim::Options OptionsFor(const ScaleRow& row) {
    sim::Options options;
    options.systemDpi = row.dpi;
    options.screenWidth = row.screenWidth;
    options.screenHeight = row.screenHeight;
    options.guiFontLine96 = row.guiFontLine96;
    return options;
  }

  // A child's rectangle in the main window's client coordinates.
  RECT InClient(HWND child) const {
    RECT r = desk.windowRect(child);
    POINT origin{0, 0};
    ClientToScreen(Main(), &origin);
    OffsetRect(&r, -origin.x, -origin.y);
    return r;
  }
};

TEST_P(DisplayScaleTest, TheWindowIsWholeCentredAndItsClientAreaScaled) {
  const ScaleRow row = GetParam();
  ThenClose([&] {
    const RECT client = desk.clientRect(Main());
    EXPECT_EQ(client.right, row.clientWidth);
    EXPECT_EQ(client.bottom, row.clientHeight);
    const RECT outer = desk.windowRect(Main());
    if (row.dpi == 96) {
      EXPECT_EQ(outer.right - outer.left, 370);
      EXPECT_EQ(outer.bottom - outer.top, 395);
    }
    EXPECT_EQ(outer.left, (row.screenWidth - (outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (row.screenHeight - (outer.bottom - outer.top)) / 2);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_P(DisplayScaleTest, EveryPlaceAndSizeIsScaledAndEveryBoxIsInside) {
  const ScaleRow row = GetParam();
  ThenClose([&] {
    std::vector<HWND> children = Controls();
    ASSERT_EQ(children.size(), std::size(kPlacesAt96));
    const RECT client = desk.clientRect(Main());
    for (std::size_t i = 0; i < children.size(); ++i) {
      const Place& want = kPlacesAt96[i];
      SCOPED_TRACE(want.id);
      ASSERT_EQ(GetDlgCtrlID(children[i]), want.id);
      const RECT r = InClient(children[i]);
      EXPECT_EQ(r.left, Scaled(want.left, row.dpi));
      EXPECT_EQ(r.top, Scaled(want.top, row.dpi));
      EXPECT_EQ(r.right - r.left, Scaled(want.width, row.dpi));
      EXPECT_EQ(r.bottom - r.top, Scaled(want.height, row.dpi));
      if (desk.className(children[i]) == "EDIT") {
        EXPECT_GE(r.left, 0);
        EXPECT_GE(r.top, 0);
        EXPECT_LE(r.right, client.right) << "a box reaches out of the window";
        EXPECT_LE(r.bottom, client.bottom) << "a box reaches out of the window";
      }
      for (std::size_t j = 0; j < i; ++j) {
        RECT overlap{};
        const RECT other = InClient(children[j]);
        EXPECT_FALSE(IntersectRect(&overlap, &r, &other))
            << "overlaps " << GetDlgCtrlID(children[j]);
      }
    }
    // The 8-pixel gap between the rows of boxes scales with them.
    const RECT first = InClient(Box(1));
    const RECT second = InClient(Box(2));
    EXPECT_LE(std::abs((second.top - first.bottom) - Scaled(8, row.dpi)), 1);
  });
  EXPECT_EQ(Run(), 0);
}

TEST_P(DisplayScaleTest, EachKeyNameIsDrawnLevelWithItsBox) {
  ThenClose([&] {
    for (int first : {1, 6}) {
      HWND label = Child(first == 1 ? kLabel1ChildId : kLabel2ChildId);
      const sim::PaintRecord paint = desk.paint(label);
      std::vector<sim::TextLine> names;
      for (const sim::DrawTextCall& call : paint.texts) {
        EXPECT_EQ(call.font, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)));
        for (const sim::TextLine& line : call.lines) {
          if (!line.text.empty()) names.push_back(line);
        }
      }
      ASSERT_EQ(names.size(), 5u);
      const int labelTop = InClient(label).top;
      for (int k = 0; k < 5; ++k) {
        const int key = first + k;
        SCOPED_TRACE("F" + std::to_string(key));
        EXPECT_EQ(names[static_cast<std::size_t>(k)].text, "F" + std::to_string(key));
        const int nameTop = labelTop + names[static_cast<std::size_t>(k)].top;
        EXPECT_LE(std::abs(nameTop - InClient(Box(key)).top), 1)
            << "drawn at " << nameTop << ", its box at " << InClient(Box(key)).top;
      }
      EXPECT_EQ(paint.objectsCreated, paint.objectsDeleted);
    }
  });
  EXPECT_EQ(Run(), 0);
}

TEST_P(DisplayScaleTest, IconsAreLoadedAtTheSystemsSizesForTheDpiAndGoWithTheWindow) {
  const ScaleRow row = GetParam();
  HICON bigIcon = nullptr, smallIcon = nullptr;
  ThenClose([&] {
    // 32 and 16 at 96 DPI, scaled as the system scales them.
    bigIcon = desk.icon(Main(), ICON_BIG);
    smallIcon = desk.icon(Main(), ICON_SMALL);
    const auto big = desk.iconInfo(bigIcon);
    const auto small = desk.iconInfo(smallIcon);
    ASSERT_TRUE(big && small);
    EXPECT_EQ(big->cx, Scaled(32, row.dpi));
    EXPECT_EQ(big->cy, Scaled(32, row.dpi));
    EXPECT_EQ(small->cx, Scaled(16, row.dpi));
    EXPECT_EQ(small->cy, Scaled(16, row.dpi));
    EXPECT_EQ(big->resource, "DEFAULT_ICON");
    EXPECT_FALSE(big->destroyed || small->destroyed);
  });
  EXPECT_EQ(Run(), 0);
  // Loaded for the window alone, they are destroyed with it, each once.
  for (HICON icon : {bigIcon, smallIcon}) {
    const auto info = desk.iconInfo(icon);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->destroyed);
  }
  EXPECT_EQ(desk.faults(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Scales, DisplayScaleTest, ::testing::ValuesIn(kScales));

}  // namespace
}  // namespace vantrel::testing

#include "app/form.h"

#include "app/keyboard.h"
#include "app/slots.h"
#include "app/startup.h"
#include "desktop/controls.h"
#include "desktop/display.h"
#include "desktop/paste_guard.h"
#include "desktop/timing.h"
#include "desktop/wide_text.h"

namespace vantrel {
namespace {

// Each key name is followed by six line breaks: with a 12-pixel line the names
// are 72 pixels apart, level with the rows of text boxes. The labels are drawn
// line by line at those places (DrawLinesInPlace).
constexpr int kLabelLineHeight = 12;
#define VANTREL_SIX_BREAKS "\r\n\r\n\r\n\r\n\r\n\r\n"
constexpr char kLabel1Text[] =
    "F1" VANTREL_SIX_BREAKS "F2" VANTREL_SIX_BREAKS "F3" VANTREL_SIX_BREAKS "F4" VANTREL_SIX_BREAKS
    "F5" VANTREL_SIX_BREAKS;
constexpr char kLabel2Text[] =
    "F6" VANTREL_SIX_BREAKS "F7" VANTREL_SIX_BREAKS "F8" VANTREL_SIX_BREAKS "F9" VANTREL_SIX_BREAKS
    "F10" VANTREL_SIX_BREAKS;
#undef VANTREL_SIX_BREAKS
static_assert(sizeof(kLabel1Text) - 1 == 70 && sizeof(kLabel2Text) - 1 == 71);

constexpr ControlKind kEdit = ControlKind::EditBox;
constexpr ControlKind kLabel = ControlKind::Label;

// Form order. Children are created in the reverse of this order and stacked in it.
constexpr ControlDescription kMainControls[] = {
    {kEdit6, "编辑框6", kEdit, 210, 296, 144, 64, true, true, 0, ""},
    {kEdit7, "编辑框7", kEdit, 210, 224, 144, 64, true, true, 0, ""},
    {kEdit8, "编辑框8", kEdit, 210, 152, 144, 64, true, true, 0, ""},
    {kEdit9, "编辑框9", kEdit, 210, 80, 144, 64, true, true, 0, ""},
    {kEdit10, "编辑框10", kEdit, 210, 8, 144, 64, true, true, 0, ""},
    {kLabel2, "标签2", kLabel, 186, 8, 18, 368, true, false, 0, kLabel2Text},
    {kEdit5, "编辑框5", kEdit, 30, 296, 144, 64, true, true, 0, ""},
    {kEdit4, "编辑框4", kEdit, 30, 224, 144, 64, true, true, 0, ""},
    {kEdit3, "编辑框3", kEdit, 30, 152, 144, 64, true, true, 0, ""},
    {kEdit2, "编辑框2", kEdit, 30, 80, 144, 64, true, true, 0, ""},
    {kEdit1, "编辑框1", kEdit, 30, 8, 144, 64, true, true, 0, ""},
    {kLabel1, "标签1", kLabel, 6, 8, 16, 368, true, false, 0, kLabel1Text},
};

constexpr int kFirstChildId = 100;
constexpr int kChildIdStep = 10;

constexpr int kMainControlCount = sizeof(kMainControls) / sizeof(kMainControls[0]);

// Where a control of the main form stands in kMainControls; -1 for none.
constexpr int IndexOf(ControlNumber number) {
  for (int i = 0; i < kMainControlCount; ++i) {
    if (kMainControls[i].number == number) return i;
  }
  return -1;
}

// The child identifier a control of the main form gets.
constexpr int ChildIdOf(ControlNumber number) {
  const int i = IndexOf(number);
  return i < 0 ? -1 : kFirstChildId + kChildIdStep * (kMainControlCount - 1 - i);
}

static_assert(kMainControlCount == kMainChildCount);
static_assert(ChildIdOf(kLabel1) == kLabel1ChildId && ChildIdOf(kLabel2) == kLabel2ChildId);
// F1-F5 are 编辑框1-5 down the left column, F6-F10 编辑框10-6 down the right one.
static_assert(
    ChildIdOf(kEdit1) == kSlotBoxChildIds[0] && ChildIdOf(kEdit2) == kSlotBoxChildIds[1] &&
    ChildIdOf(kEdit3) == kSlotBoxChildIds[2] && ChildIdOf(kEdit4) == kSlotBoxChildIds[3] &&
    ChildIdOf(kEdit5) == kSlotBoxChildIds[4] && ChildIdOf(kEdit10) == kSlotBoxChildIds[5] &&
    ChildIdOf(kEdit9) == kSlotBoxChildIds[6] && ChildIdOf(kEdit8) == kSlotBoxChildIds[7] &&
    ChildIdOf(kEdit7) == kSlotBoxChildIds[8] && ChildIdOf(kEdit6) == kSlotBoxChildIds[9]);

constexpr EventBinding kMainBindings[] = {
    {kMainWindow, kCreatedEvent, &SlotHotkeySetup},
    {kLabel1, kFeedbackEvent, &PasteAction},
};

constexpr FormDescription kMainFormDescription = {
    kMainForm,
    // 364 x 366: 370 x 395 less Windows' frame at 96 DPI, a 3-pixel fixed frame
    // on each side and a 23-pixel caption.
    {kMainWindow, "Vantrel", 370, 395, 364, 366, /*visible=*/true, /*alwaysOnTop=*/false,
     /*showInTaskbar=*/true, /*escCloses=*/true},
    kMainControls,
    kMainControlCount,
    kMainBindings,
    sizeof(kMainBindings) / sizeof(kMainBindings[0]),
};

constexpr char kMainClass[] = "VantrelWindow";
constexpr char kLabelClass[] = "VantrelLabel";
constexpr UINT kClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
constexpr DWORD kMainStyle = WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
constexpr DWORD kEditStyle =
    WS_CHILD | WS_CLIPSIBLINGS | ES_WANTRETURN | ES_AUTOVSCROLL | ES_MULTILINE;
constexpr DWORD kLabelStyle = WS_CHILD | WS_CLIPSIBLINGS;
// A box's key name for screen readers: a static text control that is never
// shown and takes no part in the Tab order. Its parent is not told it was made
// (WM_PARENTNOTIFY), which would only pass through to DefWindowProcA.
constexpr DWORD kKeyNameStyle = WS_CHILD;
constexpr DWORD kKeyNameExStyle = WS_EX_NOPARENTNOTIFY;
constexpr UINT kZOrderOnly = SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE;
constexpr UINT kLabelTextFormat = DT_NOCLIP | DT_WORDBREAK | DT_VCENTER;
static_assert([] {
  for (int i = 0; i < 10; ++i) {
    if (kSlotKeyNameChildIds[i] != kSlotBoxChildIds[i] + kKeyNameIdOffset) return false;
  }
  return true;
}());
static_assert(kMainStyle == 0x02CA0000 && kEditStyle == 0x44001044 && kLabelStyle == 0x44000000);
static_assert(kLabelTextFormat == 0x0114);

// The form's pixels at a DPI. Every place and size goes through the one
// rounding rule of MulDiv (to the nearest pixel, halves away from zero), so the
// gaps between the controls scale with them; at 96 DPI nothing changes.
class Scale {
 public:
  explicit Scale(int dpi) : dpi_(dpi) {}
  int operator()(int pixelsAt96) const { return MulDiv(pixelsAt96, dpi_, kFormDpi); }
  bool isFormDpi() const { return dpi_ == kFormDpi; }

 private:
  int dpi_;
};

const ControlDescription* DescriptionOf(ControlNumber number) {
  const int i = IndexOf(number);
  return i < 0 ? nullptr : &kMainControls[i];
}

// The fonts the window draws its text in, one for each DPI it has been drawn
// at: at the system DPI the stock GUI font, made for it by the system; at
// another (a monitor of another scale) the same font at that DPI's height,
// made the first time and kept until the window goes (ReleaseFonts). There is
// one main window; a new one starts afresh.
struct MadeFont {
  int dpi;
  HFONT font;
};
constexpr int kMaxMadeFonts = 4;  // more monitors of distinct scales than anyone has
struct WindowFonts {
  int dpi = kFormDpi;  // the DPI the window is laid out for now
  MadeFont made[kMaxMadeFonts] = {};
};
WindowFonts g_fonts;

HFONT StockGuiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

HFONT MakeGuiFont(int dpi) {
  LOGFONTA font{};
  if (GetObjectA(StockGuiFont(), sizeof font, &font) != sizeof font) return nullptr;
  font.lfHeight = GuiFontHeightForDpi(font.lfHeight, dpi);
  return CreateFontIndirectA(&font);
}

// The GUI font at a DPI. Where none can be made, the stock one: the text is
// then drawn at the system's size, not lost.
HFONT FontForDpi(int dpi) {
  if (dpi == SystemDpi()) return StockGuiFont();
  MadeFont* slot = nullptr;
  for (MadeFont& made : g_fonts.made) {
    if (made.font && made.dpi == dpi) return made.font;
    if (!made.font && !slot) slot = &made;
  }
  if (!slot) {
    // Every place taken: give up one the window is not drawn with now.
    for (MadeFont& made : g_fonts.made) {
      if (made.dpi != g_fonts.dpi) {
        DeleteObject(made.font);
        made = MadeFont{};
        slot = &made;
        break;
      }
    }
  }
  HFONT font = slot ? MakeGuiFont(dpi) : nullptr;
  if (!font) return StockGuiFont();
  *slot = MadeFont{dpi, font};
  return font;
}

// The window is gone, and its children with it: nothing draws with these now.
void ReleaseFonts() {
  for (MadeFont& made : g_fonts.made) {
    if (made.font) DeleteObject(made.font);
  }
  g_fonts = WindowFonts{};
}

void SetFont(HWND hwnd, HFONT font) {
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// The window's outer size at a DPI. At 96 DPI the form's. At another DPI the
// client area is the one it has at 96 DPI, scaled like the controls, with the
// frame the system draws at that DPI around it: the caption grows with the
// DPI, the borders need not, so scaling the outer size would leave the client
// area short or long.
SIZE OuterSize(const WindowDescription& window, int dpi) {
  if (dpi == kFormDpi) return SIZE{window.width, window.height};
  const Scale scale(dpi);
  RECT outer{0, 0, scale(window.clientWidth), scale(window.clientHeight)};
  AdjustWindowRectForDpi(&outer, kMainStyle, 0, dpi);
  return SIZE{outer.right - outer.left, outer.bottom - outer.top};
}

// The window's outer rectangle at a DPI, centred on the primary screen; the
// division truncates toward zero.
RECT CentredPlace(const WindowDescription& window, int dpi) {
  const SIZE size = OuterSize(window, dpi);
  const int x = (GetSystemMetrics(SM_CXSCREEN) - size.cx) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - size.cy) / 2;
  return RECT{x, y, x + size.cx, y + size.cy};
}

// A GDI object made for one paint, deleted when the paint's scope ends.
template <typename Handle>
class PaintObject {
 public:
  explicit PaintObject(Handle handle) : handle_(handle) {}
  ~PaintObject() {
    if (handle_) DeleteObject(handle_);
  }
  PaintObject(const PaintObject&) = delete;
  PaintObject& operator=(const PaintObject&) = delete;
  Handle get() const { return handle_; }

 private:
  Handle handle_;
};

class Paint {
 public:
  explicit Paint(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~Paint() { EndPaint(hwnd_, &ps_); }
  Paint(const Paint&) = delete;
  Paint& operator=(const Paint&) = delete;
  HDC dc() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The clip box of the paint, or an empty rectangle when nothing is to be drawn.
RECT ClipBox(HDC dc) {
  RECT clip{};
  if (GetClipBox(dc, &clip) == ERROR) clip = RECT{};
  return clip;
}

// The window, the labels and the boxes are filled with the system's own brushes
// (GetSysColorBrush): each is in its colour of the moment, so the window follows
// a change of scheme with nothing made again, and none is ever deleted.
void DrawNamesPastLabels(HWND main, HDC dc);

void PaintMainWindow(HWND hwnd) {
  Paint paint(hwnd);
  RECT clip = ClipBox(paint.dc());
  if (IsEmpty(clip)) return;
  FillRect(paint.dc(), &clip, GetSysColorBrush(COLOR_BTNFACE));
  DrawNamesPastLabels(hwnd, paint.dc());
}

// A label names the boxes beside it: a key name, then six line breaks to the
// next one, so that with a 12-pixel line each name would sit level with its
// box. But a line is 12 pixels only in the font Wine and a Western Windows have
// at 96 DPI: at another DPI it is not 12 scaled (Wine's is 16 at 120 DPI and 19
// at 144), and the system's GUI font differs from language to language (a
// Chinese one has 16 pixels at 96 DPI). Names placed by line breaks would drift
// down the label, beside other boxes and past its end. So each line is drawn by
// itself at the place it has with 12-pixel lines, scaled like every other place
// of the form: a key name at the top of its box, whatever the font.
// The text's advance in the font; false when it cannot be measured.
bool TextExtent(HDC dc, HFONT font, const char* text, int length, SIZE* extent) {
  HGDIOBJ selected = SelectObject(dc, font);
  const bool measured = GetTextExtentPoint32A(dc, text, length, extent) != FALSE;
  SelectObject(dc, selected);
  return measured;
}

// Whether the text, drawn in the font, reaches no further than the width. Its
// advance says so when it is no wider; else the ink decides, found by drawing
// the text alone on a bitmap of its own: a font need not say where its glyphs
// end (Wine's Western GUI font at 96 DPI gives "F10" an advance of 19 pixels
// and 17 of ink, and calls every glyph as wide as its advance), and a name
// whose ink fits its 18-pixel label is drawn as it is.
bool Fits(HDC dc, HFONT font, const char* text, int length, int width) {
  SIZE extent{};
  if (!TextExtent(dc, font, text, length, &extent) || extent.cx <= width) return true;
  HDC memory = CreateCompatibleDC(dc);
  // Of the display's colours, so that the glyphs' smoothed edges, which
  // count as ink on the screen, are drawn as there.
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, extent.cx, extent.cy) : nullptr;
  if (!bitmap) {
    if (memory) DeleteDC(memory);
    return false;
  }
  HGDIOBJ previousBitmap = SelectObject(memory, bitmap);
  HGDIOBJ previousFont = SelectObject(memory, font);
  PatBlt(memory, 0, 0, extent.cx, extent.cy, WHITENESS);
  TextOutA(memory, 0, 0, text, length);
  bool inked = false;  // anything but the white background, in a column past the width
  for (int x = width; x < extent.cx && !inked; ++x) {
    for (int y = 0; y < extent.cy && !inked; ++y) {
      inked = GetPixel(memory, x, y) != RGB(255, 255, 255);
    }
  }
  SelectObject(memory, previousFont);
  SelectObject(memory, previousBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  return !inked;
}

// A font like the one selected, the largest in which the text fits the width;
// null when it fits already or no such font can be made. A pixel at a time:
// glyphs do not shrink in proportion with the height, and a name is only a
// little too wide.
HFONT FontToFit(HDC dc, HFONT current, const char* text, int length, int width) {
  if (Fits(dc, current, text, length, width)) return nullptr;
  LOGFONTA font{};
  if (GetObjectA(current, sizeof font, &font) != sizeof font) return nullptr;
  const LONG sign = font.lfHeight < 0 ? -1 : 1;
  const LONG height = font.lfHeight * sign;
  for (LONG h = height - 1; h >= 1; --h) {
    font.lfHeight = h * sign;
    HFONT smaller = CreateFontIndirectA(&font);
    if (!smaller) return nullptr;
    if (Fits(dc, smaller, text, length, width)) return smaller;
    DeleteObject(smaller);
  }
  return nullptr;
}

// How far a label's names may reach from its left edge: up to a pixel short
// of the control to its right (its boxes), through the gap between them.
int NameReach(const ControlDescription& label, const Scale& scale) {
  const int right = label.left + label.width;
  int next = -1;
  for (const ControlDescription& control : kMainControls) {
    if (control.left >= right && (next < 0 || control.left < next)) next = control.left;
  }
  return next < 0 ? scale(right) - scale(label.left) : scale(next) - scale(label.left) - 1;
}

// Whether the text drawn in the font is wider than the width.
bool Wider(HDC dc, HFONT font, const char* text, int length, int width) {
  SIZE extent{};
  return TextExtent(dc, font, text, length, &extent) && extent.cx > width;
}

// Draws a label's names, each line at its place: `area` is the label's client
// area in the device context's coordinates. A name wider than the label (F10
// in a Chinese font) goes on into the gap before its box: the label draws
// what falls in it, the window the rest (overflowOnly: those names only, the
// label's own area clipped away from the window's drawing), so that the name
// reads whole at its own size instead of cut off at the label's edge, as
// another key. Only a name that would reach its box is drawn smaller.
void DrawLinesInPlace(HDC dc, HFONT font, const char* text, const RECT& area,
                      const ControlDescription& label, const Scale& scale, bool overflowOnly) {
  const int width = area.right - area.left;
  const int reach = NameReach(label, scale);
  int line = 0;
  for (const char* start = text;; ++text) {
    const char c = *text;
    if (c && c != '\r' && c != '\n') continue;
    const int length = static_cast<int>(text - start);
    if (length > 0 && (!overflowOnly || Wider(dc, font, start, length, width))) {
      RECT place = area;
      place.top = area.top + scale(label.top + kLabelLineHeight * line) - scale(label.top);
      PaintObject<HFONT> smaller(FontToFit(dc, font, start, length, reach));
      HGDIOBJ previous = smaller.get() ? SelectObject(dc, smaller.get()) : nullptr;
      // DT_VCENTER does nothing without DT_SINGLELINE: the line starts at the top.
      DrawTextA(dc, start, length, &place, kLabelTextFormat);
      if (previous) SelectObject(dc, previous);
    }
    if (!c) return;
    if (c == '\n') ++line;
    start = text + 1;
  }
}

// Selects the window's font and the colours of the names; gives the previous font.
HGDIOBJ PrepareNames(HDC dc, HFONT font) {
  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // The system's colour for text on a button face, as the face is the
  // background: readable in every colour scheme, black in the default one.
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  return previous;
}

// Label texts are short; the longest of this form is 71 bytes.
constexpr int kMaxLabelText = 256;

void PaintLabel(HWND hwnd) {
  Paint paint(hwnd);
  HDC dc = paint.dc();
  RECT clip = ClipBox(dc);
  if (IsEmpty(clip)) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  RECT area{};
  IntersectRect(&area, &clip, &client);
  PaintObject<HRGN> region(CreateRectRgn(area.left, area.top, area.right, area.bottom));
  SelectClipRgn(dc, region.get());
  FillRgn(dc, region.get(), GetSysColorBrush(COLOR_BTNFACE));
  char text[kMaxLabelText];
  const Control* label = FindControlByWindow(hwnd);
  const ControlDescription* description = label ? DescriptionOf(label->number) : nullptr;
  if (!description || GetWindowTextA(hwnd, text, sizeof text) <= 0) return;
  const int dpi = WindowDpi(hwnd);
  HFONT font = FontForDpi(dpi);
  HGDIOBJ previousFont = PrepareNames(dc, font);
  DrawLinesInPlace(dc, font, text, client, *description, Scale(dpi), false);
  SelectObject(dc, previousFont);
}

// The parts of the labels' names that go on past the labels, into the gaps
// before their boxes.
void DrawNamesPastLabels(HWND main, HDC dc) {
  LoadedForm* form = nullptr;
  if (!FindControlByWindow(main, &form)) return;
  const int dpi = WindowDpi(main);
  HFONT font = FontForDpi(dpi);
  HGDIOBJ previousFont = PrepareNames(dc, font);
  for (std::size_t i = 0; i < form->controlCount; ++i) {
    const Control& control = form->controls[i];
    const ControlDescription* description = DescriptionOf(control.number);
    char text[kMaxLabelText];
    if (control.kind != ControlKind::Label || !control.hwnd || !description ||
        GetWindowTextA(control.hwnd, text, sizeof text) <= 0) {
      continue;
    }
    RECT area{};
    GetWindowRect(control.hwnd, &area);
    MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&area), 2);
    DrawLinesInPlace(dc, font, text, area, *description, Scale(dpi), true);
  }
  SelectObject(dc, previousFont);
}

// A text box asks its parent for its colours before it draws: the system's
// window colours (black on white in the default scheme).
LRESULT EditColours(HDC dc, HWND box) {
  Control* control = FindControlByWindow(box);
  if (!control || control->kind != ControlKind::EditBox) return 0;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

// The system's colours changed (another scheme, high contrast on or off):
// everything is drawn again, in the colours of now. Nothing is made again.
void FollowSystemColours(HWND main) {
  LoadedForm* form = nullptr;
  if (!FindControlByWindow(main, &form)) return;
  for (std::size_t i = 0; i < form->controlCount; ++i) {
    if (form->controls[i].hwnd) InvalidateRect(form->controls[i].hwnd, nullptr, TRUE);
  }
}

// The window's icons were loaded for it alone (LoadImageA without LR_SHARED:
// a shared icon is found by its name whatever the size asked for, so the small
// one would be the large one), and go with it.
void ReleaseIcons(HWND main) {
  for (WPARAM which : {ICON_BIG, ICON_SMALL}) {
    LRESULT icon = SendMessageA(main, WM_SETICON, which, 0);
    if (icon) DestroyIcon(reinterpret_cast<HICON>(icon));
  }
}

// Places every child for the DPI, as the build would have, and gives the
// window and the boxes the font of that DPI; the labels draw their names
// again in it. Nothing is made again: the boxes keep their text, caret,
// selection, scroll position and focus.
void LayOutForDpi(HWND main, int dpi, HFONT font) {
  LoadedForm* form = nullptr;
  if (!FindControlByWindow(main, &form)) return;
  const Scale scale(dpi);
  SetFont(main, font);
  for (std::size_t i = 0; i < form->controlCount; ++i) {
    const Control& control = form->controls[i];
    const ControlDescription* place = DescriptionOf(control.number);
    if (!place || !control.hwnd) continue;
    MoveWindow(control.hwnd, scale(place->left), scale(place->top), scale(place->width),
               scale(place->height), TRUE);
    if (control.kind != ControlKind::EditBox) {
      InvalidateRect(control.hwnd, nullptr, TRUE);
      continue;
    }
    SetFont(control.hwnd, font);
    // The box's key name, which has no size, stays at its box's corner.
    HWND keyName = GetDlgItem(main, GetDlgCtrlID(control.hwnd) + kKeyNameIdOffset);
    if (keyName) MoveWindow(keyName, scale(place->left), scale(place->top), 0, 0, FALSE);
  }
  InvalidateRect(main, nullptr, TRUE);
}

// The window was moved onto a monitor of another scale (or the monitor's scale
// changed): it takes the place and size the system suggests, which its answer
// to the size question made the one a start at that DPI gives, and lays
// itself out again.
void FollowDpi(HWND main, int dpi, const RECT* suggested) {
  if (dpi <= 0) return;
  // Made while the window still draws with the old one, which is kept.
  HFONT font = FontForDpi(dpi);
  g_fonts.dpi = dpi;
  if (suggested) {
    SetWindowPos(main, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  LayOutForDpi(main, dpi, font);
}

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintMainWindow(hwnd);
      return 0;
    case WM_CTLCOLOREDIT: {
      LRESULT brush = EditColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
      if (brush) return brush;
      break;
    }
    case WM_SETTINGCHANGE:
      // Most settings (the wallpaper, the time zone) change no colour; turning
      // high contrast on or off does, and also sends WM_SYSCOLORCHANGE.
      if (wParam == SPI_SETHIGHCONTRAST) FollowSystemColours(hwnd);
      break;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
      FollowSystemColours(hwnd);
      break;
    case kGetDpiScaledSizeMessage:
      if (SIZE* size = reinterpret_cast<SIZE*>(lParam); size && wParam) {
        *size = OuterSize(MainFormDescription().window, static_cast<int>(wParam));
        return TRUE;
      }
      break;
    case kDpiChangedMessage:
      FollowDpi(hwnd, HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_ACTIVATE:
      RememberFocusOnDeactivation(hwnd, wParam);
      break;
    case WM_SETFOCUS:
      PlaceFocusOnActivation(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kRunTimerId) {
        MainWindowTimer(hwnd);
        return 0;
      }
      break;
    case WM_DESTROY:
      ReleaseIcons(hwnd);
      [[fallthrough]];
    case WM_RENDERFORMAT:
    case WM_RENDERALLFORMATS:
    case WM_DESTROYCLIPBOARD:
      // The window owns what the paste action puts on the clipboard.
      if (LoadedForm* form = nullptr; FindControlByWindow(hwnd, &form) &&
                                      form->paste.HandleClipboardMessage(hwnd, message, wParam)) {
        return 0;
      }
      break;
    case WM_NCDESTROY: {
      ReleaseFonts();
      LoadedForm* form = nullptr;
      if (FindControlByWindow(hwnd, &form)) {
        FormNumber number = form->number;
        UnloadForm(number);
        WindowGone();
      }
      break;
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK LabelProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintLabel(hwnd);
      return 0;
    case kFeedbackMessage: {
      // A label knows which control of which form it is through its registry
      // entry: the message raises the event of that pair.
      LoadedForm* form = nullptr;
      Control* label = FindControlByWindow(hwnd, &form);
      if (!label) return 0;
      return RaiseFeedbackEvent(form->number, label->number, wParam, lParam);
    }
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

// A class that is registered already (by an earlier window of the process) is kept.
bool EnsureClass(HINSTANCE instance, const char* name, WNDPROC procedure) {
  WNDCLASSA existing{};
  if (GetClassInfoA(instance, name, &existing)) return true;
  WNDCLASSA wc{};
  wc.style = kClassStyle;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Nothing is erased by the system: each window paints its whole background.
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  wc.lpszClassName = name;
  return RegisterClassA(&wc) != 0;
}

// Replaces the border styles with the wanted ones, telling the window its frame changed.
void SetBorder(HWND hwnd, int index, DWORD remove, DWORD add) {
  DWORD current = static_cast<DWORD>(GetWindowLongA(hwnd, index));
  DWORD wanted = (current & ~remove) | add;
  if (wanted == current) return;
  SetWindowLongA(hwnd, index, static_cast<LONG>(wanted));
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// A box is a Unicode window, made with the "W" call: a character typed into it
// reaches it as the UTF-16 unit it was typed as (with the message loop's "W"
// calls), a surrogate pair as its two halves. An ANSI window would get it
// through the ANSI code page, '?' for what that cannot hold. Its text is read,
// set and limited as before; only typed characters take the other way.
constexpr WCHAR kEditClass[] = {'E', 'D', 'I', 'T', '\0'};

HWND CreateTextBox(const ControlDescription& box, const Scale& scale, HFONT font, HWND parent,
                   int id, HINSTANCE instance) {
  DWORD style = kEditStyle | (box.tabStop ? WS_TABSTOP : 0);
  // The first text, as the "A" call would take it: in the ANSI code page.
  const WideText text(box.text, CP_ACP);
  if (!text.get()) return nullptr;
  HWND hwnd = CreateWindowExW(0, kEditClass, text.get(), style, scale(box.left), scale(box.top),
                              scale(box.width), scale(box.height), parent,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (!hwnd) return nullptr;
  SetFont(hwnd, font);
  // 0 lifts the limit to the edit control's largest.
  SendMessageA(hwnd, EM_LIMITTEXT, 0, 0);
  SendMessageA(hwnd, EM_SETSEL, 0, 0);
  SendMessageA(hwnd, EM_SCROLLCARET, 0, 0);
  SetBorder(hwnd, GWL_EXSTYLE, WS_EX_STATICEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME,
            WS_EX_CLIENTEDGE);
  SetBorder(hwnd, GWL_STYLE, WS_BORDER, 0);
  return hwnd;
}

HWND CreateLabel(const ControlDescription& label, const Scale& scale, HWND parent, int id,
                 HINSTANCE instance) {
  return CreateWindowExA(0, kLabelClass, label.text, kLabelStyle, scale(label.left),
                         scale(label.top), scale(label.width), scale(label.height), parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

HICON LoadIconOfSize(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageA(instance, "DEFAULT_ICON", IMAGE_ICON,
                                       GetSystemMetrics(widthMetric),
                                       GetSystemMetrics(heightMetric), 0));
}

// A screen reader names an edit control after the static text control just
// above it in Z order, shown or not (on Windows the search for one ends at a
// control with WS_TABSTOP or WS_GROUP, such as the next box). The key names the
// labels draw are no such controls, so each box gets one of its own: never
// shown, without a place of its own, stacked right above its box.
HWND CreateKeyName(const ControlDescription& box, const char* key, const Scale& scale, HWND parent,
                   int id, HINSTANCE instance) {
  return CreateWindowExA(kKeyNameExStyle, "STATIC", key, kKeyNameStyle, scale(box.left),
                         scale(box.top), 0, 0, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

}  // namespace

const FormDescription& MainFormDescription() { return kMainFormDescription; }

HWND BuildMainWindow(const FormDescription& form) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (!EnsureClass(instance, kMainClass, &MainWindowProc) ||
      !EnsureClass(instance, kLabelClass, &LabelProc)) {
    return nullptr;
  }
  LoadedForm* loaded = LoadForm(form.number, form.bindings, form.bindingCount);
  if (!loaded) return nullptr;
  Control* window = AddControl(*loaded, form.window.number, ControlKind::Window);
  window->visible = form.window.visible;
  window->alwaysOnTop = form.window.alwaysOnTop;
  window->showInTaskbar = form.window.showInTaskbar;

  // Laid out for the system DPI, on the primary screen, where it is made.
  g_fonts = WindowFonts{};
  int dpi = SystemDpi();
  RECT place = CentredPlace(form.window, dpi);
  HWND main = CreateWindowExA(0, kMainClass, form.window.title, kMainStyle, place.left, place.top,
                              place.right - place.left, place.bottom - place.top, nullptr, nullptr,
                              instance, nullptr);
  if (!main) {
    UnloadForm(form.number);
    return nullptr;
  }
  window->hwnd = main;
  VANTREL_MARK("window");
  // Where the primary monitor has another scale than the system's (changed
  // since the user signed in), the window is laid out for the monitor's.
  if (const int monitorDpi = WindowDpi(main); monitorDpi != dpi) {
    dpi = monitorDpi;
    place = CentredPlace(form.window, dpi);
  }
  g_fonts.dpi = dpi;
  const Scale scale(dpi);
  HFONT font = FontForDpi(dpi);

  RECT outer{};
  GetWindowRect(main, &outer);
  if (outer.left != place.left || outer.top != place.top || outer.right != place.right ||
      outer.bottom != place.bottom) {
    MoveWindow(main, place.left, place.top, place.right - place.left, place.bottom - place.top,
               TRUE);
  }
  // The icons are loaded at the sizes the system uses at its DPI (32 and 16 at
  // 96 DPI, 48 and 24 at 144), each drawn for its size in the icon resource;
  // the window destroys them when it goes (ReleaseIcons).
  HICON bigIcon = LoadIconOfSize(instance, SM_CXICON, SM_CYICON);
  HICON smallIcon = LoadIconOfSize(instance, SM_CXSMICON, SM_CYSMICON);
  SendMessageA(main, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
  SendMessageA(main, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
  SetFont(main, font);
  if (form.window.alwaysOnTop) SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, kZOrderOnly);
  VANTREL_MARK("icon");

  // Children are created from the last in form order to the first; the n-th gets
  // the child identifier 100 + 10n.
  for (std::size_t n = 0; n < form.controlCount; ++n) {
    const ControlDescription& description = form.controls[form.controlCount - 1 - n];
    const int id = kFirstChildId + kChildIdStep * static_cast<int>(n);
    Control* entry = AddControl(*loaded, description.number, description.kind);
    if (!entry) return nullptr;
    entry->visible = description.visible;
    HWND child = description.kind == ControlKind::EditBox
                     ? CreateTextBox(description, scale, font, main, id, instance)
                     : CreateLabel(description, scale, main, id, instance);
    if (!child) return nullptr;
    entry->hwnd = child;
  }
  // Then the boxes' key names, in form order, each with the identifier after
  // its box's. A new child window goes below its siblings, so they lie at the
  // bottom, in form order. (The registry took every control, so there are at
  // most kMaxControls.)
  HWND keyNames[kMaxControls] = {};
  for (std::size_t i = 0; i < form.controlCount; ++i) {
    const char* key = KeyOfBox(form.controls[i].number);
    if (!key) continue;
    const int n = static_cast<int>(form.controlCount - 1 - i);
    const int id = kFirstChildId + kChildIdStep * n + kKeyNameIdOffset;
    keyNames[i] = CreateKeyName(form.controls[i], key, scale, main, id, instance);
    if (!keyNames[i]) return nullptr;
  }

  // Stack the controls in form order, the first on top, each next one below
  // the one before it, a box's key name right above the box: each box goes
  // right below its key name, each label right below the control before it
  // (the first control, a label, would go to the top). The key names stay in
  // form order where they are; once every control has moved in among them,
  // the whole stack is in form order. One move for each control, none for the
  // key names.
  HWND previous = HWND_TOP;
  for (std::size_t i = 0; i < form.controlCount; ++i) {
    HWND child = FindControl(*loaded, form.controls[i].number)->hwnd;
    SetWindowPos(child, keyNames[i] ? keyNames[i] : previous, 0, 0, 0, 0, kZOrderOnly);
    previous = child;
  }
  VANTREL_MARK("controls");
  return main;
}

}  // namespace vantrel

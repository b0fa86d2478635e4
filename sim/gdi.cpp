// GDI of the simulated desktop: objects, device contexts and painting, written
// down per paint instead of drawn.
// - BeginPaint gives a device context clipped to the update area and, when
//   there is anything to paint, sends WM_ERASEBKGND first (fErase says whether
//   the background is still to be erased); a second BeginPaint finds nothing
//   left. EndPaint, like ReleaseDC for GetDC's, gives the context back. A new
//   context holds SYSTEM_FONT, WHITE_BRUSH and BLACK_PEN.
// - SelectObject returns the object it replaces; for a region it copies the
//   region into the context's clipping, as SelectClipRgn does, and the region
//   may then be deleted.
// - Stock objects and system colour brushes are the system's: deleting one is
//   harmless on Windows but never meant, so it is a fault here. Deleting an
//   object twice, or one still selected into a context, fails and is a fault
//   (Desktop::gdiFaults). A paint counts the objects made and deleted during it.
// - FillRect and FillRgn (clipped), and DrawTextA with the font and colours
//   selected, are written into the paint's record (Desktop::paint); a null
//   brush paints nothing. SetBkMode takes TRANSPARENT or OPAQUE only.
// - System colours are fixed until a test sets one (Desktop::setSysColor);
//   their brushes follow them.
// - GetDeviceCaps(dc, LOGPIXELSX or LOGPIXELSY) is the system DPI for every
//   device context (the program is system-DPI aware).
// - DEFAULT_GUI_FONT is made for the system DPI: 8 points, a character height
//   (em) of 11 pixels at 96 DPI scaled as MulDiv(11, dpi, 96), as Wine makes
//   it. A line of text (tmHeight, DrawTextA's line) is the em plus an internal
//   leading of an eighth of it, MulDiv(em, 1, 8): 12, 16, 19 and 25 pixels at
//   96, 120, 144 and 192 DPI, the heights Wine's font has there. So a line is
//   12 pixels at 96 DPI but not 12 * dpi / 96 at the others. A system whose
//   GUI font is another (Options::guiFontLine96) has that font's line at an em
//   of 11, em * line96 / 11 (truncated) at other ems: 16, 20, 24 and 32 for a
//   16-pixel line at 96 DPI. The other stock fonts have a 16-pixel line at 96
//   DPI, scaled with MulDiv.
// - A font made with CreateFontIndirectA is the GUI font at the em its
//   lfHeight asks for (a negative lfHeight is the em, a positive one the
//   line), with the same rule for its line. GetObjectA gives a font's LOGFONTA:
//   DEFAULT_GUI_FONT's is "MS Shell Dlg", lfHeight -em, the character set of
//   the code page (GB2312_CHARSET under 936).
// - Every character of the GUI font and of a font made from it has the same
//   advance, MulDiv(em, Options::guiFontCharWidth96, 11) (5 when 0): what
//   GetTextExtentPoint32A measures; its glyph inks all of it except its last
//   column, as Wine's bitmap strikes do. Other fonts' characters are 7 wide.
// - A memory device context (CreateCompatibleDC) holds a 1 x 1 bitmap of its
//   own until another is selected; CreateCompatibleBitmap makes one of a
//   size. Their pixels are black or white: PatBlt with WHITENESS clears one,
//   TextOutA inks its
//   characters' columns (each glyph's but its last), from y down an em; its
//   colours are not modelled (ink is black). GetPixel reads black or white,
//   CLR_INVALID outside the bitmap or on any other device context.
// - DrawTextA starts a line at each LF (a CR LF is one break) unless
//   DT_SINGLELINE; it does not wrap words. Lines run down from the rectangle's
//   top: DT_VCENTER and DT_BOTTOM act on a DT_SINGLELINE line only, which is
//   not modelled.
// Documented in: lmc nf-winuser-beginpaint, nf-winuser-endpaint,
// nf-winuser-getdc, nf-wingdi-selectobject, nf-wingdi-selectcliprgn,
// nf-wingdi-deleteobject, nf-wingdi-getstockobject, nf-winuser-getsyscolorbrush,
// nf-winuser-fillrect, nf-winuser-drawtext, nf-wingdi-setbkmode.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "sim/machine.h"

namespace sim::detail {

namespace {

constexpr int kStockCount = 20;
constexpr int kSysColorCount = 31;
// Stock objects take the first slots, the system colour brushes the next ones.
constexpr std::size_t kSysBrushFirst = kStockCount;

constexpr int kGuiFontEm96 = 11;
constexpr int kOtherFontLine96 = 16;
constexpr int kCharWidth = 7;

RECT intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return RECT{0, 0, 0, 0};
  return r;
}

}  // namespace

bool empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

namespace {

HGDIOBJ gdiHandle(std::size_t index) { return reinterpret_cast<HGDIOBJ>(kGdiBase + index * 4); }

GdiObject* gdiOf(HGDIOBJ object) {
  if (!g) return nullptr;
  const auto i = handleIndex(object, kGdiBase, 4, g->gdi.size());
  return i ? &g->gdi[*i] : nullptr;
}

}  // namespace

void initGdi() {
  Machine& m = *g;
  m.gdi.assign(kStockCount + kSysColorCount, GdiObject{});
  auto stock = [&](int i, GdiType t, COLORREF c) {
    m.gdi[static_cast<std::size_t>(i)] = GdiObject{t, c, -1, RECT{}, true, false, false};
  };
  stock(WHITE_BRUSH, GdiType::Brush, RGB(255, 255, 255));
  stock(LTGRAY_BRUSH, GdiType::Brush, RGB(192, 192, 192));
  stock(GRAY_BRUSH, GdiType::Brush, RGB(128, 128, 128));
  stock(DKGRAY_BRUSH, GdiType::Brush, RGB(64, 64, 64));
  stock(BLACK_BRUSH, GdiType::Brush, RGB(0, 0, 0));
  stock(NULL_BRUSH, GdiType::Brush, 0);
  m.gdi[NULL_BRUSH].nullBrush = true;
  stock(WHITE_PEN, GdiType::Pen, RGB(255, 255, 255));
  stock(BLACK_PEN, GdiType::Pen, 0);
  stock(NULL_PEN, GdiType::Pen, 0);
  stock(9, GdiType::Pen, 0);
  for (int f : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
    stock(f, GdiType::Font, 0);
  }
  stock(DEFAULT_PALETTE, GdiType::Palette, 0);
  stock(DC_BRUSH, GdiType::Brush, RGB(255, 255, 255));
  stock(DC_PEN, GdiType::Pen, 0);
  for (int i = 0; i < kSysColorCount; ++i) {
    GdiObject& o = m.gdi[kSysBrushFirst + static_cast<std::size_t>(i)];
    o = GdiObject{GdiType::Brush, 0, i, RECT{}, true, false, false};
  }
  const COLORREF colors[kSysColorCount] = {
      RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219),
      RGB(240, 240, 240), RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(180, 180, 180), RGB(244, 247, 252),
      RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255), RGB(240, 240, 240),
      RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),
      RGB(255, 255, 225), RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234),
      RGB(215, 228, 242), RGB(0, 120, 215),   RGB(240, 240, 240)};
  for (int i = 0; i < kSysColorCount; ++i) m.sysColors[static_cast<std::size_t>(i)] = colors[i];
}

namespace {

// A font of the GUI font's family: DEFAULT_GUI_FONT or one the program made.
bool guiFamily(HGDIOBJ font) {
  if (font == stockObject(DEFAULT_GUI_FONT)) return true;
  const GdiObject* o = gdiOf(font);
  return o && o->type == GdiType::Font && !o->stock;
}

}  // namespace

int fontEm(HGDIOBJ font) {
  if (font == stockObject(DEFAULT_GUI_FONT)) return scaleToSystemDpi(kGuiFontEm96);
  const GdiObject* o = gdiOf(font);
  if (o && o->type == GdiType::Font && !o->stock) {
    const LONG h = o->logFont.lfHeight;
    if (h < 0) return -h;
    if (h > 0) return std::max<LONG>(1, h * 8 / 9);  // a cell height: the em less its leading
    return scaleToSystemDpi(kGuiFontEm96);
  }
  return MulDiv(scaleToSystemDpi(kOtherFontLine96), 8, 9);
}

int lineHeight(HGDIOBJ font) {
  if (guiFamily(font)) {
    const int em = fontEm(font);
    if (M().options.guiFontLine96) return em * M().options.guiFontLine96 / kGuiFontEm96;
    return em + MulDiv(em, 1, 8);
  }
  return scaleToSystemDpi(kOtherFontLine96);
}

int fontCharWidth(HGDIOBJ font) {
  if (!guiFamily(font)) return kCharWidth;
  const int width96 = M().options.guiFontCharWidth96 ? M().options.guiFontCharWidth96 : 5;
  return MulDiv(fontEm(font), width96, kGuiFontEm96);
}

LOGFONTA logFontOf(HGDIOBJ font) {
  const GdiObject* o = gdiOf(font);
  if (o && o->type == GdiType::Font && !o->stock) return o->logFont;
  LOGFONTA lf{};
  lf.lfHeight = -fontEm(font);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = M().options.ansiCodePage == 936 ? GB2312_CHARSET : DEFAULT_CHARSET;
  std::strncpy(lf.lfFaceName, font == stockObject(DEFAULT_GUI_FONT) ? "MS Shell Dlg" : "System",
               LF_FACESIZE - 1);
  return lf;
}

HGDIOBJ stockObject(int index) {
  if (index < 0 || index >= kStockCount || index == 9) return nullptr;
  return gdiHandle(static_cast<std::size_t>(index));
}

HBRUSH sysColorBrush(int index) {
  if (index < 0 || index >= kSysColorCount) return nullptr;
  return static_cast<HBRUSH>(gdiHandle(kSysBrushFirst + static_cast<std::size_t>(index)));
}

std::optional<COLORREF> brushColor(HBRUSH brush) {
  const auto v = reinterpret_cast<std::uintptr_t>(brush);
  // A class background may name a system colour as its index + 1.
  if (v >= 1 && v <= static_cast<std::uintptr_t>(kSysColorCount)) return g->sysColors[v - 1];
  GdiObject* o = gdiOf(brush);
  if (!o || o->type != GdiType::Brush || o->nullBrush) return std::nullopt;
  if (o->sysColor >= 0) return g->sysColors[static_cast<std::size_t>(o->sysColor)];
  return o->color;
}

namespace {

HDC dcHandle(std::size_t index) { return reinterpret_cast<HDC>(kDcBase + index * 4); }

std::size_t newObject(GdiObject o) {
  Machine& m = *g;
  m.gdi.push_back(o);
  if (m.paintRecord) ++m.paintRecord->objectsCreated;
  return m.gdi.size() - 1;
}

RECT effectiveClip(const DeviceContext& d) {
  return d.hasClipRegion ? intersect(d.paintClip, d.clipRegion) : d.paintClip;
}

// A device context as every one starts: the system font, a white brush, a
// black pen.
DeviceContext freshDc() {
  DeviceContext d;
  d.font = stockObject(SYSTEM_FONT);
  d.brush = stockObject(WHITE_BRUSH);
  d.pen = stockObject(BLACK_PEN);
  return d;
}

HDC newDc(HWND hwnd, RECT clip, PaintRecord* record) {
  Machine& m = *g;
  DeviceContext d = freshDc();
  d.hwnd = hwnd;
  d.paintClip = clip;
  d.record = record;
  m.dcs.push_back(d);
  return dcHandle(m.dcs.size() - 1);
}

}  // namespace

DeviceContext* dcOf(HDC dc) {
  if (!g) return nullptr;
  const auto i = handleIndex(dc, kDcBase, 4, g->dcs.size());
  return i && !g->dcs[*i].released ? &g->dcs[*i] : nullptr;
}

HDC beginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  Machine& m = *g;
  Window* w = live(hwnd);
  if (!w || !ps) return nullptr;
  RECT clip{0, 0, 0, 0};
  PaintRecord* record = &m.strayRecord;
  const bool ours = m.paintPending && m.paintTarget == hwnd;
  if (ours) {
    clip = intersect(m.paintClip, clientArea(*w));
    record = m.paintRecord;
    m.paintPending = false;  // a second BeginPaint finds nothing left to paint
  }
  HDC dc = newDc(hwnd, clip, record);
  std::memset(ps, 0, sizeof *ps);
  ps->hdc = dc;
  ps->rcPaint = clip;
  ps->fErase = FALSE;
  if (!empty(clip)) {
    ps->fErase = deliver(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  }
  return dc;
}

void endPaint(HDC dc) {
  if (DeviceContext* d = dcOf(dc)) d->released = true;
}

int fillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  DeviceContext* d = dcOf(dc);
  if (!d || !rect) return 0;
  const auto color = brushColor(brush);
  if (!color) return brush ? 1 : 0;  // a null brush paints nothing
  if (d->record) d->record->fills.push_back(FillCall{intersect(*rect, effectiveClip(*d)), *color});
  return 1;
}

int drawText(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  DeviceContext* d = dcOf(dc);
  if (!d || !text || !rect) return 0;
  const std::string s =
      count < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(count));
  std::vector<std::string> lines(1);
  for (char c : s) {
    if (c == '\n' && !(format & DT_SINGLELINE)) {
      lines.emplace_back();
    } else if (c != '\r') {
      lines.back().push_back(c);
    }
  }
  std::size_t longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, line.size());
  const int line = lineHeight(d->font);
  const int height = static_cast<int>(lines.size()) * line;
  if (format & DT_CALCRECT) {
    rect->right = rect->left + static_cast<LONG>(longest) * kCharWidth;
    rect->bottom = rect->top + height;
    return height;
  }
  GdiObject* font = gdiOf(d->font);
  if (d->record) {
    DrawTextCall call{
        s,         *rect, format, font ? static_cast<HFONT>(d->font) : nullptr, d->textColor,
        d->bkMode, {}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
      call.lines.push_back(TextLine{lines[i], rect->top + static_cast<int>(i) * line});
    }
    d->record->texts.push_back(std::move(call));
  }
  return height;
}

HGDIOBJ selectObject(HDC dc, HGDIOBJ object) {
  DeviceContext* d = dcOf(dc);
  GdiObject* o = gdiOf(object);
  if (!d || !o || o->deleted) return nullptr;
  HGDIOBJ old = nullptr;
  switch (o->type) {
    case GdiType::Brush:
      old = d->brush;
      d->brush = object;
      return old;
    case GdiType::Font:
      old = d->font;
      d->font = object;
      return old;
    case GdiType::Pen:
      old = d->pen;
      d->pen = object;
      return old;
    case GdiType::Bitmap:
      if (!d->memory) return nullptr;
      old = d->bitmap;
      d->bitmap = object;
      return old;
    case GdiType::Region:
      d->hasClipRegion = true;
      d->clipRegion = o->rect;
      return reinterpret_cast<HGDIOBJ>(static_cast<std::uintptr_t>(SIMPLEREGION));
    default:
      return nullptr;
  }
}

COLORREF setTextColor(HDC dc, COLORREF color) {
  DeviceContext* d = dcOf(dc);
  if (!d) return CLR_INVALID;
  return std::exchange(d->textColor, color);
}

COLORREF setBkColor(HDC dc, COLORREF color) {
  DeviceContext* d = dcOf(dc);
  if (!d) return CLR_INVALID;
  return std::exchange(d->bkColor, color);
}

namespace {

int setBkMode(HDC dc, int mode) {
  DeviceContext* d = dcOf(dc);
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(d->bkMode, mode);
}

}  // namespace

}  // namespace sim::detail

// ===========================================================================
// The Win32 face

using namespace sim::detail;

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  log("BeginPaint", {H(hwnd)});
  M();
  if (!live(hwnd)) g->lastError = ERROR_INVALID_WINDOW_HANDLE;
  return beginPaint(hwnd, paint);
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  log("EndPaint", {H(hwnd)});
  M();
  if (paint) endPaint(paint->hdc);
  return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
  log("GetDC", {H(hwnd)});
  M();
  Window* w = live(hwnd);
  if (hwnd && !w) return nullptr;
  const RECT clip =
      w ? clientArea(*w) : RECT{0, 0, g->options.screenWidth, g->options.screenHeight};
  g->dcs.push_back(DeviceContext{});
  DeviceContext& n = g->dcs.back();
  n.hwnd = hwnd;
  n.paintClip = clip;
  n.font = stockObject(SYSTEM_FONT);
  n.brush = stockObject(WHITE_BRUSH);
  n.pen = stockObject(BLACK_PEN);
  n.record = &g->strayRecord;
  return reinterpret_cast<HDC>(kDcBase + (g->dcs.size() - 1) * 4);
}

int WINAPI ReleaseDC(HWND hwnd, HDC dc) {
  log("ReleaseDC", {H(hwnd), H(dc)});
  DeviceContext* d = dcOf(dc);
  if (!d) return 0;
  d->released = true;
  return 1;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  log("GetDeviceCaps", {H(dc), index});
  M();
  if (!dcOf(dc)) return 0;
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return systemDpi();
    default:
      return 0;
  }
}

int WINAPI GetClipBox(HDC dc, LPRECT rect) {
  log("GetClipBox", {H(dc)});
  DeviceContext* d = dcOf(dc);
  if (!d || !rect) return ERROR;
  const RECT c = d->hasClipRegion ? intersect(d->paintClip, d->clipRegion) : d->paintClip;
  *rect = c;
  return empty(c) ? NULLREGION : SIMPLEREGION;
}

BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  *dst = intersect(*a, *b);
  return empty(*dst) ? FALSE : TRUE;
}

BOOL WINAPI UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  if (empty(*a)) {
    *dst = empty(*b) ? RECT{0, 0, 0, 0} : *b;
  } else if (empty(*b)) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return empty(*dst) ? FALSE : TRUE;
}

BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL WINAPI SetRectEmpty(LPRECT rect) {
  if (!rect) return FALSE;
  *rect = RECT{0, 0, 0, 0};
  return TRUE;
}

BOOL WINAPI IsRectEmpty(const RECT* rect) { return !rect || empty(*rect) ? TRUE : FALSE; }

BOOL WINAPI EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL WINAPI PtInRect(const RECT* rect, POINT p) {
  return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

BOOL WINAPI CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

HRGN WINAPI CreateRectRgn(int left, int top, int right, int bottom) {
  log("CreateRectRgn", {left, top, right, bottom});
  M();
  GdiObject o;
  o.type = GdiType::Region;
  o.rect = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                std::max(top, bottom)};
  return static_cast<HRGN>(gdiHandle(newObject(o)));
}

HRGN WINAPI CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

int WINAPI SelectClipRgn(HDC dc, HRGN region) {
  log("SelectClipRgn", {H(dc), H(region)});
  DeviceContext* d = dcOf(dc);
  if (!d) return ERROR;
  if (!region) {
    d->hasClipRegion = false;
    return empty(d->paintClip) ? NULLREGION : SIMPLEREGION;
  }
  GdiObject* o = gdiOf(region);
  if (!o || o->type != GdiType::Region || o->deleted) return ERROR;
  d->hasClipRegion = true;
  d->clipRegion = o->rect;  // the DC keeps a copy: the region may go now
  return empty(intersect(d->paintClip, d->clipRegion)) ? NULLREGION : SIMPLEREGION;
}

BOOL WINAPI FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  log("FillRgn", {H(dc), H(region), H(brush)});
  DeviceContext* d = dcOf(dc);
  GdiObject* o = gdiOf(region);
  if (!d || !o || o->type != GdiType::Region || o->deleted) return FALSE;
  return fillRect(dc, &o->rect, brush) ? TRUE : FALSE;
}

int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  log("FillRect", {H(dc), rect ? rect->left : 0, rect ? rect->top : 0, rect ? rect->right : 0,
                   rect ? rect->bottom : 0, H(brush)});
  M();
  return fillRect(dc, rect, brush);
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  log("CreateSolidBrush", {static_cast<intptr_t>(color)});
  M();
  GdiObject o;
  o.type = GdiType::Brush;
  o.color = color & 0x00FFFFFF;
  return static_cast<HBRUSH>(gdiHandle(newObject(o)));
}

HGDIOBJ WINAPI GetStockObject(int index) {
  log("GetStockObject", {index});
  M();
  return stockObject(index);
}

DWORD WINAPI GetSysColor(int index) {
  log("GetSysColor", {index});
  const Machine& m = M();
  if (index < 0 || index >= kSysColorCount) return 0;
  return m.sysColors[static_cast<std::size_t>(index)];
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  log("GetSysColorBrush", {index});
  M();
  return sysColorBrush(index);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  log("DeleteObject", {H(object)});
  Machine& m = M();
  GdiObject* o = gdiOf(object);
  if (!o) {
    m.lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  if (o->stock) {
    // Harmless on Windows, but never meant.
    ++m.gdiFaults;
    fault("DeleteObject of a stock object or system colour brush");
    if (m.paintRecord) ++m.paintRecord->stockObjectsDeleted;
    return TRUE;
  }
  if (o->deleted) {
    ++m.gdiFaults;
    fault("DeleteObject of an object already deleted");
    return FALSE;
  }
  for (const DeviceContext& d : m.dcs) {
    if (!d.released &&
        (d.font == object || d.brush == object || d.pen == object || d.bitmap == object)) {
      ++m.gdiFaults;
      fault("DeleteObject of an object still selected into a device context");
      return FALSE;
    }
  }
  o->deleted = true;
  if (m.paintRecord) ++m.paintRecord->objectsDeleted;
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  log("SelectObject", {H(dc), H(object)});
  M();
  return selectObject(dc, object);
}

int WINAPI SetBkMode(HDC dc, int mode) {
  log("SetBkMode", {H(dc), mode});
  M();
  return setBkMode(dc, mode);
}

int WINAPI GetBkMode(HDC dc) {
  DeviceContext* d = dcOf(dc);
  return d ? d->bkMode : 0;
}

COLORREF WINAPI SetTextColor(HDC dc, COLORREF color) {
  log("SetTextColor", {H(dc), static_cast<intptr_t>(color)});
  M();
  return setTextColor(dc, color);
}

COLORREF WINAPI GetTextColor(HDC dc) {
  DeviceContext* d = dcOf(dc);
  return d ? d->textColor : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF color) {
  log("SetBkColor", {H(dc), static_cast<intptr_t>(color)});
  M();
  return setBkColor(dc, color);
}

COLORREF WINAPI GetBkColor(HDC dc) {
  DeviceContext* d = dcOf(dc);
  return d ? d->bkColor : CLR_INVALID;
}

int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  log("DrawTextA", {H(dc), count, static_cast<intptr_t>(format)},
      text ? (count < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(count)))
           : "");
  M();
  return drawText(dc, text, count, rect, format);
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
  log("CreateFontIndirectA", {font ? font->lfHeight : 0}, font ? font->lfFaceName : "");
  M();
  if (!font) {
    g->lastError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  GdiObject o;
  o.type = GdiType::Font;
  o.logFont = *font;
  o.logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
  return static_cast<HFONT>(gdiHandle(newObject(o)));
}

int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  log("GetObjectA", {H(object), size});
  M();
  const GdiObject* o = gdiOf(object);
  // Only fonts are asked for here.
  if (!o || o->deleted || o->type != GdiType::Font) return 0;
  if (!buffer) return static_cast<int>(sizeof(LOGFONTA));
  if (size < static_cast<int>(sizeof(LOGFONTA))) return 0;
  const LOGFONTA lf = logFontOf(object);
  std::memcpy(buffer, &lf, sizeof lf);
  return static_cast<int>(sizeof lf);
}

BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
  log("GetTextExtentPoint32A", {H(dc), count},
      text && count > 0 ? std::string(text, static_cast<std::size_t>(count)) : "");
  M();
  DeviceContext* d = dcOf(dc);
  if (!d || !size || (count > 0 && !text) || count < 0) return FALSE;
  size->cx = count * fontCharWidth(d->font);
  size->cy = lineHeight(d->font);
  return TRUE;
}

HDC WINAPI CreateCompatibleDC(HDC dc) {
  log("CreateCompatibleDC", {H(dc)});
  M();
  if (dc && !dcOf(dc)) return nullptr;
  GdiObject one;
  one.type = GdiType::Bitmap;
  one.stock = true;  // the context's own, never the program's to delete
  one.width = one.height = 1;
  one.black.assign(1, false);
  g->gdi.push_back(one);
  const HGDIOBJ bitmap = gdiHandle(g->gdi.size() - 1);
  DeviceContext d = freshDc();
  d.memory = true;
  d.bitmap = bitmap;
  g->dcs.push_back(d);
  return dcHandle(g->dcs.size() - 1);
}

BOOL WINAPI DeleteDC(HDC dc) {
  log("DeleteDC", {H(dc)});
  M();
  DeviceContext* d = dcOf(dc);
  if (!d || !d->memory) return FALSE;
  d->released = true;
  return TRUE;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  log("CreateCompatibleBitmap", {H(dc), width, height});
  M();
  if (!dcOf(dc) || width <= 0 || height <= 0) return nullptr;
  GdiObject o;
  o.type = GdiType::Bitmap;
  o.width = width;
  o.height = height;
  o.black.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), false);
  return static_cast<HBITMAP>(gdiHandle(newObject(o)));
}

namespace sim::detail {
namespace {

// The bitmap selected into a memory device context, and a pixel of it.
GdiObject* bitmapOf(HDC dc) {
  DeviceContext* d = dcOf(dc);
  return d && d->memory ? gdiOf(d->bitmap) : nullptr;
}

// Where a pixel of the bitmap is kept; nothing outside it.
std::optional<std::size_t> pixelAt(const GdiObject& b, int x, int y) {
  if (x < 0 || y < 0 || x >= b.width || y >= b.height) return std::nullopt;
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) +
         static_cast<std::size_t>(x);
}

void setPixel(GdiObject& b, int x, int y, bool black) {
  if (const auto at = pixelAt(b, x, y)) b.black[*at] = black;
}

}  // namespace
}  // namespace sim::detail

BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  log("PatBlt", {H(dc), x, y, width, height, static_cast<intptr_t>(rop)});
  M();
  GdiObject* b = bitmapOf(dc);
  if (!b || rop != WHITENESS) return FALSE;
  for (int row = y; row < y + height; ++row) {
    for (int column = x; column < x + width; ++column) setPixel(*b, column, row, false);
  }
  return TRUE;
}

BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  log("TextOutA", {H(dc), x, y, count},
      text && count > 0 ? std::string(text, static_cast<std::size_t>(count)) : "");
  M();
  GdiObject* b = bitmapOf(dc);
  if (!b || count < 0 || (count && !text)) return FALSE;
  const HGDIOBJ font = dcOf(dc)->font;
  const int advance = fontCharWidth(font);
  const int em = fontEm(font);
  for (int i = 0; i < count; ++i) {
    for (int column = 0; column + 1 < advance; ++column) {
      for (int row = 0; row < em; ++row) setPixel(*b, x + i * advance + column, y + row, true);
    }
  }
  return TRUE;
}

COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  M();
  const GdiObject* b = bitmapOf(dc);
  const auto at = b ? pixelAt(*b, x, y) : std::nullopt;
  if (!at) return CLR_INVALID;
  return b->black[*at] ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

std::optional<sim::Desktop::FontInfo> sim::Desktop::fontInfo(HFONT font) const {
  M();
  const GdiObject* o = gdiOf(font);
  if (!o || o->type != GdiType::Font) return std::nullopt;
  return FontInfo{fontEm(font), lineHeight(font), fontCharWidth(font),
                  o->stock,     o->deleted,       logFontOf(font).lfFaceName};
}

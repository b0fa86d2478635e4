// Window rectangles, frames, Z order and the screen.
// - A top-level window's rectangle is in screen coordinates, a child's in its
//   parent's client coordinates; the frame around the client area follows the
//   styles (caption, sizing or fixed frame, border, client and static edges).
// - Z order: among top-level windows the topmost band stays above the others;
//   a new child goes to the bottom of its siblings, a new top-level window to
//   the top of its band. HWND_TOPMOST/HWND_NOTOPMOST move a window into or out
//   of the topmost band.
// - The caption and the menu bar scale with the system DPI from their 96-DPI
//   heights (23 and 19 pixels) as MulDiv(height, dpi, 96), the frames and
//   edges keep their widths (3 pixels for a fixed frame), as Wine draws them.
//   Windows documents only that a DPI-aware program gets the metrics of the
//   system DPI; the program measures its frame (AdjustWindowRectEx) rather
//   than relying on a rule for it.
// - The icon sizes (SM_CXICON, SM_CXSMICON) are 32 and 16 at 96 DPI and scale
//   the same way: 40 and 20 at 120 DPI, 48 and 24 at 144, 64 and 32 at 192.
// - A window moved onto a monitor of another DPI (sim/display.cpp) has the
//   caption of that DPI; AdjustWindowRectExForDpi gives the frame at any DPI.
// - SetWindowPos sends WM_MOVE with the new client origin and WM_SIZE with the
//   new client size when they change, and activates the window unless told
//   SWP_NOACTIVATE.

#include <algorithm>
#include <vector>

#include "sim/machine.h"

namespace sim::detail {

int systemDpi() { return M().options.systemDpi; }

int scaleToSystemDpi(int pixelsAt96) { return MulDiv(pixelsAt96, systemDpi(), 96); }

int captionHeight() { return scaleToSystemDpi(kCaptionHeight96); }

int menuHeight() { return scaleToSystemDpi(kMenuHeight96); }

namespace {

// The frame at a DPI: a per-monitor aware window's caption follows its own
// DPI (AdjustWindowRectExForDpi), the others' the system DPI.
RECT insets(DWORD style, DWORD exStyle, int dpi) {
  int frame = 0;
  if (style & WS_THICKFRAME) {
    frame = kSizingFrame;
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    frame = kFixedFrame;
  } else if (style & WS_BORDER) {
    frame = kBorder;
  }
  int edge = 0;
  if (exStyle & WS_EX_CLIENTEDGE) edge += kClientEdge;
  if (exStyle & WS_EX_STATICEDGE) edge += kStaticEdge;
  RECT r{frame + edge, frame + edge, frame + edge, frame + edge};
  if ((style & WS_CAPTION) == WS_CAPTION) r.top += MulDiv(kCaptionHeight96, dpi, 96);
  return r;
}

RECT insets(const Window& w) { return insets(w.style, w.exStyle, windowDpi(w)); }

POINT clientOrigin(const Window& w) {
  const RECT s = screenRect(w);
  const RECT in = insets(w);
  return POINT{s.left + in.left, s.top + in.top};
}

}  // namespace

RECT screenRect(const Window& w) {
  RECT r = w.rect;
  if (w.isChild()) {
    if (Window* p = win(w.parent)) {
      const POINT o = clientOrigin(*p);
      r.left += o.x;
      r.right += o.x;
      r.top += o.y;
      r.bottom += o.y;
    }
  }
  return r;
}

RECT clientArea(const Window& w) {
  const RECT in = insets(w);
  const LONG width = std::max<LONG>(0, (w.rect.right - w.rect.left) - in.left - in.right);
  const LONG height = std::max<LONG>(0, (w.rect.bottom - w.rect.top) - in.top - in.bottom);
  return RECT{0, 0, width, height};
}

namespace {

std::vector<HWND>& siblingsOf(Window& w) {
  if (w.isChild()) {
    if (Window* p = win(w.parent)) return p->children;
  }
  return g->zOrder;
}

bool isTopmost(HWND h) {
  Window* w = win(h);
  return w && !w->isChild() && (w->exStyle & WS_EX_TOPMOST);
}

void placeBottom(Window& w) {
  auto& list = siblingsOf(w);
  removeFrom(list, w.handle);
  list.push_back(w.handle);
}

void placeAfter(Window& w, HWND after) {
  auto& list = siblingsOf(w);
  removeFrom(list, w.handle);
  auto it = std::find(list.begin(), list.end(), after);
  if (it == list.end()) {
    list.insert(list.begin(), w.handle);
  } else {
    list.insert(it + 1, w.handle);
  }
}

}  // namespace

void removeFrom(std::vector<HWND>& list, HWND h) {
  list.erase(std::remove(list.begin(), list.end(), h), list.end());
}

// Places a window at the top of its band (topmost windows above the others).
void placeTop(Window& w) {
  auto& list = siblingsOf(w);
  removeFrom(list, w.handle);
  if (w.isChild() || (w.exStyle & WS_EX_TOPMOST)) {
    list.insert(list.begin(), w.handle);
    return;
  }
  auto it = std::find_if(list.begin(), list.end(), [](HWND h) { return !isTopmost(h); });
  list.insert(it, w.handle);
}

void raise(HWND h) {
  if (Window* w = live(h)) placeTop(*w);
}

}  // namespace sim::detail

using namespace sim::detail;

namespace {

bool setWindowPos(Window* w, HWND after, int x, int y, int cx, int cy, UINT flags) {
  const RECT old = w->rect;
  RECT r = old;
  if (!(flags & SWP_NOMOVE)) {
    r.right = x + (r.right - r.left);
    r.bottom = y + (r.bottom - r.top);
    r.left = x;
    r.top = y;
  }
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(0, cx);
    r.bottom = r.top + std::max(0, cy);
  }
  w->rect = r;
  if (!(flags & SWP_NOZORDER)) {
    if (after == HWND_TOPMOST) {
      if (!w->isChild()) w->exStyle |= WS_EX_TOPMOST;
      placeTop(*w);
    } else if (after == HWND_NOTOPMOST) {
      if (!w->isChild()) w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
      placeTop(*w);
    } else if (after == HWND_TOP) {
      placeTop(*w);
    } else if (after == HWND_BOTTOM) {
      if (!w->isChild()) w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
      placeBottom(*w);
    } else if (live(after) && after != w->handle) {
      placeAfter(*w, after);
    }
  }
  if (flags & SWP_SHOWWINDOW) w->style |= WS_VISIBLE;
  if (flags & SWP_HIDEWINDOW) {
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (!w->isChild()) activateNext(w);
  }
  if (old.left != r.left || old.top != r.top) {
    const RECT c = insets(*w);
    deliver(w, WM_MOVE, 0, MAKELPARAM(r.left + c.left, r.top + c.top));
  }
  if ((old.right - old.left) != (r.right - r.left) ||
      (old.bottom - old.top) != (r.bottom - r.top)) {
    const RECT c = clientArea(*w);
    deliver(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right, c.bottom));
  }
  if (!(flags & SWP_NOACTIVATE) && !w->isChild() && w->ours && (w->style & WS_VISIBLE)) {
    activate(w->handle, WA_ACTIVE, false);
  }
  return true;
}

}  // namespace

BOOL WINAPI SetWindowPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags) {
  log("SetWindowPos", {H(hwnd), H(after), x, y, cx, cy, flags});
  Window* w = liveOrError(hwnd);
  if (!w) return FALSE;
  return setWindowPos(w, after, x, y, cx, cy, flags) ? TRUE : FALSE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  log("MoveWindow", {H(hwnd), x, y, width, height, repaint});
  Window* w = liveOrError(hwnd);
  if (!w) return FALSE;
  return setWindowPos(w, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE) ? TRUE
                                                                                      : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  log("UpdateWindow", {H(hwnd)});
  return live(hwnd) ? TRUE : FALSE;
}

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (rect) {
    log("InvalidateRect", {H(hwnd), rect->left, rect->top, rect->right, rect->bottom, erase});
  } else {
    log("InvalidateRect", {H(hwnd), erase});
  }
  return !hwnd || live(hwnd) ? TRUE : FALSE;
}

namespace {

// GetWindowRect and GetClientRect: one rectangle of a live window.
BOOL rectOf(HWND hwnd, LPRECT rect, RECT (*which)(const Window&)) {
  Window* w = live(hwnd);
  if (!w || !rect) {
    g->lastError = ERROR_INVALID_WINDOW_HANDLE;
    return FALSE;
  }
  *rect = which(*w);
  return TRUE;
}

}  // namespace

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  log("GetWindowRect", {H(hwnd)});
  return rectOf(hwnd, rect, &screenRect);
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  log("GetClientRect", {H(hwnd)});
  return rectOf(hwnd, rect, &clientArea);
}

namespace sim::detail {
namespace {

// A client rectangle widened by the frame, the caption and the menu at a DPI.
BOOL adjustRect(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle, int dpi) {
  if (!rect) return FALSE;
  const RECT in = insets(style, exStyle, dpi);
  rect->left -= in.left;
  rect->top -= in.top + (menu ? MulDiv(kMenuHeight96, dpi, 96) : 0);
  rect->right += in.right;
  rect->bottom += in.bottom;
  return TRUE;
}

}  // namespace
}  // namespace sim::detail

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  log("AdjustWindowRectEx", {static_cast<intptr_t>(style), menu, static_cast<intptr_t>(exStyle)});
  return adjustRect(rect, style, menu, exStyle, systemDpi());
}

BOOL WINAPI AdjustWindowRectExForDpi(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle, UINT dpi) {
  log("AdjustWindowRectExForDpi",
      {static_cast<intptr_t>(style), menu, static_cast<intptr_t>(exStyle), dpi});
  return adjustRect(rect, style, menu, exStyle, static_cast<int>(dpi));
}

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
  log("ClientToScreen", {H(hwnd)});
  Window* w = live(hwnd);
  if (!w || !point) return FALSE;
  const POINT o = clientOrigin(*w);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
  log("ScreenToClient", {H(hwnd)});
  Window* w = live(hwnd);
  if (!w || !point) return FALSE;
  const POINT o = clientOrigin(*w);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  log("MapWindowPoints", {H(from), H(to), count});
  POINT a{0, 0}, b{0, 0};
  if (Window* f = live(from)) a = clientOrigin(*f);
  if (Window* t = live(to)) b = clientOrigin(*t);
  const LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

int WINAPI GetSystemMetrics(int index) {
  log("GetSystemMetrics", {index});
  const Machine& m = M();
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
      return m.options.screenWidth;
    case SM_CYSCREEN:
      return m.options.screenHeight;
    case SM_CYFULLSCREEN:
      return m.options.screenHeight - captionHeight();
    case SM_CYCAPTION:
      return captionHeight();
    case SM_CXBORDER:
    case SM_CYBORDER:
      return kBorder;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
      return kFixedFrame;
    case SM_CXFRAME:
    case SM_CYFRAME:
      return kSizingFrame;
    case SM_CXEDGE:
    case SM_CYEDGE:
      return kClientEdge;
    case SM_CXICON:
    case SM_CYICON:
      return scaleToSystemDpi(32);
    case SM_CXCURSOR:
    case SM_CYCURSOR:
      return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
      return scaleToSystemDpi(16);
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
      return 17;
    case SM_CYMENU:
      return menuHeight();
    case SM_CYSMCAPTION:
      return scaleToSystemDpi(19);
    case SM_CXMIN:
      return 132;
    case SM_CYMIN:
      return 38;
    case SM_CXPADDEDBORDER:
      return 0;
    default:
      return 0;
  }
}

BOOL WINAPI SystemParametersInfoA(UINT action, UINT param, LPVOID data, UINT winIni) {
  log("SystemParametersInfoA", {action, param, H(data), winIni});
  if (action == SPI_GETWORKAREA && data) {
    *static_cast<RECT*>(data) = RECT{0, 0, g->options.screenWidth, g->options.screenHeight};
    return TRUE;
  }
  return FALSE;
}

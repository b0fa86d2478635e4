// Monitors of their own DPI, and the per-monitor DPI calls of Windows 10.
// - The system DPI is the primary monitor's when the user signed in; a window
//   is made at it. A per-monitor aware window moved onto a monitor of another
//   DPI takes that monitor's: GetDpiForWindow gives it from then on, for the
//   window and its children, and its caption is drawn at it (sim/geometry.cpp).
// - The move (Desktop::moveToMonitor) goes as Windows documents it for a
//   Per-Monitor V2 window: first WM_GETDPISCALEDSIZE (wParam the new DPI,
//   lParam a SIZE in and out, the window's size scaled linearly going in); an
//   answer of FALSE (DefWindowProc's) keeps the linear size. Then
//   WM_DPICHANGED (wParam the DPI in both words, lParam the suggested RECT),
//   during which GetDpiForWindow already gives the new DPI. The window places
//   itself there; nothing else moves or resizes it, its children included.
// - SystemParametersInfoForDpi(SPI_GETICONTITLELOGFONT, sizeof(LOGFONTW),
//   LOGFONTW*, 0, dpi) gives the system's GUI font for a DPI: "Tahoma", an em
//   of MulDiv(11, dpi, 96), as Wine's; other actions are not modelled (FALSE).
// - On Windows 7 none of GetDpiForWindow, SystemParametersInfoForDpi and
//   AdjustWindowRectExForDpi exists: GetProcAddress finds none, and a window
//   moved to another monitor keeps the system DPI and its size (the system
//   stretches its picture there).
// Documented in: lmc hidpi/wm-dpichanged, hidpi/wm-getdpiscaledsize,
// nf-winuser-getdpiforwindow, nf-winuser-systemparametersinfofordpi,
// nf-winuser-adjustwindowrectexfordpi, hidpi "High DPI Desktop Application
// Development on Windows".
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "sim/machine.h"

namespace sim::detail {

int windowDpi(const Window& w) {
  const Window* top = &w;
  while (top->isChild()) {
    const Window* parent = win(top->parent);
    if (!parent) break;
    top = parent;
  }
  return top->dpi > 0 ? top->dpi : systemDpi();
}

namespace {

// GetProcAddress hands every function out as a FARPROC, through the type
// that stands for any function.
template <typename Function>
FARPROC exported(Function* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

FARPROC user32Export(const char* name) {
  if (!name || M().options.windows7) return nullptr;
  const std::string_view n(name);
  // The program casts what it finds back to the function's own type.
  if (n == "GetDpiForWindow") return exported(&GetDpiForWindow);
  if (n == "SystemParametersInfoForDpi") return exported(&SystemParametersInfoForDpi);
  if (n == "AdjustWindowRectExForDpi") return exported(&AdjustWindowRectExForDpi);
  return nullptr;
}

namespace {

const Options::Monitor* monitorAt(std::size_t index) {
  const auto& monitors = M().options.monitors;
  return index < monitors.size() ? &monitors[index] : nullptr;
}

// The monitor that holds the centre of a rectangle; the primary when none does.
const Options::Monitor* monitorOf(const RECT& r) {
  const auto& monitors = M().options.monitors;
  const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  for (const Options::Monitor& m : monitors) {
    if (centre.x >= m.rect.left && centre.x < m.rect.right && centre.y >= m.rect.top &&
        centre.y < m.rect.bottom) {
      return &m;
    }
  }
  return monitors.empty() ? nullptr : &monitors.front();
}

RECT move(Window& w, const Options::Monitor& target) {
  const RECT old = w.rect;
  const Options::Monitor* from = monitorOf(old);
  const RECT fromRect = from ? from->rect : RECT{0, 0, 0, 0};
  const int oldDpi = windowDpi(w);
  const bool dpiChanges = !M().options.windows7 && target.dpi != oldDpi;
  const int newDpi = dpiChanges ? target.dpi : oldDpi;
  SIZE size{old.right - old.left, old.bottom - old.top};
  RECT suggested{};
  suggested.left = target.rect.left + MulDiv(old.left - fromRect.left, newDpi, oldDpi);
  suggested.top = target.rect.top + MulDiv(old.top - fromRect.top, newDpi, oldDpi);
  if (!dpiChanges) {
    suggested.right = suggested.left + size.cx;
    suggested.bottom = suggested.top + size.cy;
    SetWindowPos(w.handle, nullptr, suggested.left, suggested.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return suggested;
  }
  SIZE scaled{MulDiv(size.cx, newDpi, oldDpi), MulDiv(size.cy, newDpi, oldDpi)};
  SIZE asked = scaled;
  if (deliver(&w, WM_GETDPISCALEDSIZE, static_cast<WPARAM>(newDpi),
              reinterpret_cast<LPARAM>(&asked))) {
    scaled = asked;
  }
  suggested.right = suggested.left + scaled.cx;
  suggested.bottom = suggested.top + scaled.cy;
  w.dpi = newDpi;
  RECT given = suggested;  // the window may write into it; the suggestion stays
  deliver(&w, WM_DPICHANGED, MAKEWPARAM(newDpi, newDpi), reinterpret_cast<LPARAM>(&given));
  return suggested;
}

}  // namespace

}  // namespace sim::detail

using namespace sim::detail;

UINT WINAPI GetDpiForWindow(HWND hwnd) {
  log("GetDpiForWindow", {H(hwnd)});
  M();
  Window* w = liveOrError(hwnd);
  return w ? static_cast<UINT>(windowDpi(*w)) : 0;
}

BOOL WINAPI SystemParametersInfoForDpi(UINT action, UINT param, LPVOID data, UINT winIni,
                                       UINT dpi) {
  log("SystemParametersInfoForDpi", {action, param, H(data), winIni, dpi});
  M();
  if (action != SPI_GETICONTITLELOGFONT || param != sizeof(LOGFONTW) || !data || dpi == 0) {
    g->lastError = ERROR_INVALID_PARAMETER;
    return FALSE;
  }
  LOGFONTW lf{};
  lf.lfHeight = -MulDiv(11, static_cast<int>(dpi), 96);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  const char16_t face[] = u"Tahoma";
  std::copy(std::begin(face), std::end(face), lf.lfFaceName);
  std::memcpy(data, &lf, sizeof lf);
  return TRUE;
}

namespace sim {

RECT Desktop::moveToMonitor(HWND window, std::size_t monitor) {
  Machine& m = M();
  Window* w = live(window);
  const Options::Monitor* target = monitorAt(monitor);
  if (!w || w->isChild() || !target) {
    throw std::logic_error("moveToMonitor: a live top-level window and a monitor of the options");
  }
  if (m.running) return move(*w, *target);
  try {
    return move(*w, *target);
  } catch (const Failure& e) {
    throw std::runtime_error(e.what());
  }
}

int Desktop::dpiOf(HWND window) const {
  M();
  const Window* w = win(window);
  return w ? windowDpi(*w) : 0;
}

}  // namespace sim

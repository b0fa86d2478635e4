#include "desktop/display.h"

namespace vantrel {
namespace {

constexpr int kDefaultDpi = 96;  // a display scale of 100 %

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, LPVOID, UINT, UINT);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

// A function of user32.dll that exists from some version of Windows on; null
// on an older one. Looked up at each use: they are few, and nothing is kept
// that could outlive what it came from.
template <typename Function>
Function User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleA("user32.dll");
  FARPROC found = user32 ? GetProcAddress(user32, name) : nullptr;
  // GetProcAddress gives every function as a FARPROC; the name says which one
  // it is. The cast goes through the type that stands for any function.
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(found));
}

// The system's GUI font height at a DPI, as SystemParametersInfoForDpi gives it; 0 when unknown.
LONG SystemFontHeightAt(SystemParametersInfoForDpiFunction parameters, int dpi) {
  LOGFONTW font{};
  if (!parameters(SPI_GETICONTITLELOGFONT, sizeof font, &font, 0, static_cast<UINT>(dpi))) {
    return 0;
  }
  return font.lfHeight;
}

}  // namespace

int SystemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDefaultDpi;
}

int WindowDpi(HWND hwnd) {
  if (auto getDpi = User32Function<GetDpiForWindowFunction>("GetDpiForWindow")) {
    const UINT dpi = getDpi(hwnd);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  return SystemDpi();
}

void AdjustWindowRectForDpi(RECT* rect, DWORD style, DWORD exStyle, int dpi) {
  if (auto adjust = User32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi")) {
    if (adjust(rect, style, FALSE, exStyle, static_cast<UINT>(dpi))) return;
  }
  AdjustWindowRectEx(rect, style, FALSE, exStyle);
}

LONG GuiFontHeightForDpi(LONG heightAtSystemDpi, int dpi) {
  const int systemDpi = SystemDpi();
  if (dpi == systemDpi) return heightAtSystemDpi;
  // The system's own font at both DPIs gives its rounding: the same font at
  // the same DPI is the same height, however the window got there.
  if (auto parameters =
          User32Function<SystemParametersInfoForDpiFunction>("SystemParametersInfoForDpi")) {
    const LONG there = SystemFontHeightAt(parameters, dpi);
    const LONG here = SystemFontHeightAt(parameters, systemDpi);
    if (there && here) return MulDiv(heightAtSystemDpi, there, here);
  }
  return MulDiv(heightAtSystemDpi, dpi, systemDpi);
}

}  // namespace vantrel

// The display's scale: the DPI a window is drawn at and the system's GUI font
// for a DPI. Windows 10 gives both per monitor (the program declares itself
// per-monitor aware in its manifest); the calls for it are looked up at run
// time, so the program still starts on Windows 7, where only the system DPI
// exists and every window is drawn at it.
#pragma once

#include "desktop/win32.h"

namespace vantrel {

// Sent when the window is to be drawn at another DPI (moved onto a monitor of
// another scale): wParam the new DPI in both words, lParam the suggested
// outer rectangle at it. Asked first, of a top-level window: its outer size
// at a DPI (wParam the DPI, lParam a SIZE to write it into; TRUE when written).
inline constexpr UINT kDpiChangedMessage = 0x02E0;        // WM_DPICHANGED
inline constexpr UINT kGetDpiScaledSizeMessage = 0x02E4;  // WM_GETDPISCALEDSIZE

// The DPI the system drew at when the user signed in; DEFAULT_GUI_FONT is made for it.
int SystemDpi();

// The DPI of the monitor the window is on; the system DPI where the system
// does not say (before Windows 10).
int WindowDpi(HWND hwnd);

// Widens a client rectangle to the outer rectangle of a window of that style
// at the DPI. Before Windows 10 the frame is the system DPI's, the only one
// a window is drawn at there.
void AdjustWindowRectForDpi(RECT* rect, DWORD style, DWORD exStyle, int dpi);

// The lfHeight of the system's GUI font at a DPI, given the one it has at the
// system DPI: scaled as the system scales its own GUI font between the two
// (SystemParametersInfoForDpi), else in proportion to the DPIs.
LONG GuiFontHeightForDpi(LONG heightAtSystemDpi, int dpi);

}  // namespace vantrel

// floor.exe: the job Vantrel does, in the least code we can write, the floor
// Vantrel's start-up, paste and footprint are measured against. What the user
// sees is the same: a 370 x 395 topmost window centred on the screen with the
// same icon and manifest (floor.rc), ten multi-line edit boxes and two labels
// in the stock GUI font, F1-F10 as global hotkeys, and on a press the box's
// text on the clipboard as CF_TEXT followed by Ctrl+V. Nothing else: no
// keyboard rules, no refusal messages, no own drawing, no control registry.
// The text goes from the box straight into the clipboard's block, one copy.
//
//   floor.exe [-F13]
//
// With any argument the keys are F13-F22 instead, so that the benchmark can run
// the floor beside Vantrel and press the two in turn. Box n has child id n.
//
// The VANTREL_MARK lines are the benchmark's step marks; they are empty unless
// built with VANTREL_TIMING (the win64-timing preset).
#include <windows.h>

#include "desktop/timing.h"

namespace {

constexpr int kWidth = 370;
constexpr int kHeight = 395;
constexpr int kBoxes = 10;
HWND g_boxes[kBoxes];

#define SIX "\r\n\r\n\r\n\r\n\r\n\r\n"
constexpr const char* kLabels[2] = {"F1" SIX "F2" SIX "F3" SIX "F4" SIX "F5" SIX,
                                    "F6" SIX "F7" SIX "F8" SIX "F9" SIX "F10" SIX};
#undef SIX

void Paste(HWND hwnd, HWND box) {
  const int length = GetWindowTextLengthA(box);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(length) + 1);
  if (!block) return;
  char* text = static_cast<char*>(GlobalLock(block));
  if (text) {
    text[0] = '\0';
    GetWindowTextA(box, text, length + 1);
    GlobalUnlock(block);
  }
  if (!text || !OpenClipboard(hwnd)) {
    GlobalFree(block);
    return;
  }
  EmptyClipboard();
  const bool taken = SetClipboardData(CF_TEXT, block) != nullptr;
  CloseClipboard();
  if (!taken) {
    GlobalFree(block);
    return;
  }
  keybd_event(VK_CONTROL, 0, 0, 0);
  keybd_event('V', 0, 0, 0);
  keybd_event(VK_CONTROL, 0, KEYEVENTF_KEYUP, 0);
  keybd_event('V', 0, KEYEVENTF_KEYUP, 0);
}

LRESULT CALLBACK FloorProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_HOTKEY:
      if (wParam >= 1 && wParam <= kBoxes) {
        VANTREL_PASTE_BEGIN();
        Paste(hwnd, g_boxes[wParam - 1]);
        VANTREL_PASTE_END();
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wParam, lParam);
  }
}

HWND Child(HWND parent, int id, const char* cls, const char* text, DWORD style, DWORD exStyle,
           int x, int y, int width, int height) {
  HWND hwnd =
      CreateWindowExA(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                      parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  return hwnd;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
  VANTREL_MARK("entry");
  WNDCLASSA wc = {};
  wc.lpfnWndProc = FloorProc;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "DEFAULT_ICON");
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "VantrelBenchFloor";
  if (!RegisterClassA(&wc)) return 1;
  HWND hwnd = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "Floor",
                              WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN,
                              (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2,
                              (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2, kWidth, kHeight,
                              nullptr, nullptr, instance, nullptr);
  if (!hwnd) return 1;
  VANTREL_MARK("window");
  for (int i = 0; i < 2; ++i) Child(hwnd, 0, "STATIC", kLabels[i], 0, 0, 6 + 180 * i, 8, 18, 368);
  for (int i = 0; i < kBoxes; ++i) {
    g_boxes[i] =
        Child(hwnd, i + 1, "EDIT", "", WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
              WS_EX_CLIENTEDGE, 30 + 180 * (i / 5), 8 + 72 * (i % 5), 144, 64);
    SendMessageA(g_boxes[i], EM_LIMITTEXT, 0, 0);
  }
  VANTREL_MARK("controls");
  const UINT first = commandLine && *commandLine ? VK_F13 : VK_F1;
  for (int i = 0; i < kBoxes; ++i) RegisterHotKey(hwnd, i + 1, 0, first + i);
  VANTREL_MARK("hotkeys");
  ShowWindow(hwnd, show);
  VANTREL_MARK("shown");
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

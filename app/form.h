// The main window's form: its constant description, and building and drawing
// the window. The form has twelve controls (ten text boxes, two labels); the
// window has twenty-two children: those twelve, and for each box the hidden
// static text control a screen reader names it by (its key name).
#pragma once

#include <cstddef>
#include <cstdint>

#include "desktop/controls.h"
#include "desktop/win32.h"

namespace vantrel {

inline constexpr FormNumber kMainForm = 0x52010001;

// Control numbers of the main form.
inline constexpr ControlNumber kMainWindow = 0x06010000;
inline constexpr ControlNumber kLabel1 = 0x16010002;  // 标签1, names F1-F5
inline constexpr ControlNumber kEdit1 = 0x16010004;   // 编辑框1
inline constexpr ControlNumber kEdit2 = 0x16010007;   // 编辑框2
inline constexpr ControlNumber kEdit3 = 0x16010008;   // 编辑框3
inline constexpr ControlNumber kEdit4 = 0x16010009;   // 编辑框4
inline constexpr ControlNumber kEdit5 = 0x1601000A;   // 编辑框5
inline constexpr ControlNumber kEdit6 = 0x1601000B;   // 编辑框6
inline constexpr ControlNumber kEdit7 = 0x1601000C;   // 编辑框7
inline constexpr ControlNumber kEdit8 = 0x1601000D;   // 编辑框8
inline constexpr ControlNumber kEdit9 = 0x1601000E;   // 编辑框9
inline constexpr ControlNumber kEdit10 = 0x1601000F;  // 编辑框10
inline constexpr ControlNumber kLabel2 = 0x16010010;  // 标签2, names F6-F10

// Child identifiers of the main window's children, as other programs (and the
// tests, the fuzz target and the benchmark) see them: the n-th control created,
// counting from 0 and from the last in form order, gets 100 + 10n; a box's key
// name gets the identifier after its box's.
inline constexpr int kMainChildCount = 12;  // the form's controls, key names aside
inline constexpr int kLabel1ChildId = 100;  // 标签1, the receiver of the hotkey notifications
inline constexpr int kLabel2ChildId = 160;  // 标签2
// The text box of F1..F10 (F6 is the top of the right column, 编辑框10), and
// the hidden key name ("F1".."F10") of each.
inline constexpr int kSlotBoxChildIds[10] = {110, 120, 130, 140, 150, 170, 180, 190, 200, 210};
inline constexpr int kSlotKeyNameChildIds[10] = {111, 121, 131, 141, 151, 171, 181, 191, 201, 211};
inline constexpr int kKeyNameIdOffset = 1;  // a key name's identifier less its box's

// Places and sizes are pixels at 96 DPI (a display scale of 100 %); on a
// monitor of another DPI the window scales every one of them by dpi / 96.
inline constexpr int kFormDpi = 96;

struct ControlDescription {
  ControlNumber number;
  const char* name;
  ControlKind kind;
  int left, top, width, height;  // relative to the window's client area
  bool visible;
  bool tabStop;
  std::int32_t tabOrder;
  const char* text;
};

struct WindowDescription {
  ControlNumber number;
  const char* title;
  int width, height;  // the outer rectangle at 96 DPI; the window is centred on the screen
  // The client area the outer rectangle leaves at 96 DPI inside Windows' frame
  // there; at another DPI the window is made to have this client area scaled.
  int clientWidth, clientHeight;
  bool visible;
  bool alwaysOnTop;
  bool showInTaskbar;
  bool escCloses;
};

struct FormDescription {
  FormNumber number;
  WindowDescription window;
  const ControlDescription* controls;  // in form order
  std::size_t controlCount;
  const EventBinding* bindings;
  std::size_t bindingCount;
};

// The form of the main window; its event bindings point at the handlers of app/.
const FormDescription& MainFormDescription();

// Builds the hidden main window and its controls and enters them in the control
// registry. Null when a window cannot be created.
HWND BuildMainWindow(const FormDescription& form);

}  // namespace vantrel

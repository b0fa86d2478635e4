#include "desktop/window_ops.h"

#include "desktop/fatal.h"

namespace vantrel {
namespace {

constexpr UINT kZOrderOnly = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;

LoadedForm& LoadedOrFatal(FormNumber number) {
  LoadedForm* form = FindForm(number);
  if (!form) FatalError("A window operation named a form that is not loaded.");
  return *form;
}

bool IsLive(const Control* control) { return control && control->hwnd && IsWindow(control->hwnd); }

Control& KnownOrFatal(FormNumber form, ControlNumber number) {
  Control* control = FindControl(LoadedOrFatal(form), number);
  if (!control) FatalError("A window operation named a control that does not exist.");
  return *control;
}

}  // namespace

HWND GetWindowHandle(FormNumber form, ControlNumber control) {
  Control& known = KnownOrFatal(form, control);
  return IsLive(&known) ? known.hwnd : nullptr;
}

void SetAlwaysOnTop(FormNumber form, ControlNumber window, bool on) {
  Control& control = KnownOrFatal(form, window);
  control.alwaysOnTop = on;
  SetWindowPos(control.hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, kZOrderOnly);
  if (on) return;
  // Taking one window out of the topmost band must not drop the program's other
  // topmost windows that have no taskbar button of their own.
  for (std::size_t i = 0; LoadedForm* other = FormAt(i); ++i) {
    if (other->number == form) continue;
    Control* otherWindow = other->window();
    if (IsLive(otherWindow) && otherWindow->alwaysOnTop && !otherWindow->showInTaskbar) {
      SetWindowPos(otherWindow->hwnd, HWND_TOPMOST, 0, 0, 0, 0, kZOrderOnly);
    }
  }
}

void SetVisible(FormNumber form, ControlNumber number, bool visible) {
  Control* control = FindControl(LoadedOrFatal(form), number);
  if (!control) return;
  control->visible = visible;
  if (!IsLive(control)) return;
  ShowWindow(control->hwnd, visible ? SW_SHOW : SW_HIDE);
}

TextCopy ReadContent(FormNumber form, ControlNumber number) {
  HWND box = GetWindowHandle(form, number);
  if (!box) return {};
  // The box keeps its text in UTF-16: read as it is, every character the user
  // sees is there, and nothing is converted. The length reported may be larger than
  // the text, never smaller.
  const int reported = GetWindowTextLengthW(box);
  const std::size_t room = static_cast<std::size_t>(reported > 0 ? reported : 0) + 1;
  GlobalBlock block(GlobalAlloc(GMEM_MOVEABLE, room * sizeof(WCHAR)));
  if (!block) return {};
  std::size_t length = 0;
  {
    GlobalLockScope<WCHAR> text(block.get());
    if (!text.get()) return {};
    const int got = room > 1 ? GetWindowTextW(box, text.get(), static_cast<int>(room)) : 0;
    length = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (length >= room) length = room - 1;
    text.get()[length] = 0;
  }
  return TextCopy(std::move(block), length);
}

}  // namespace vantrel

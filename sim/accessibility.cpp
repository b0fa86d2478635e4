// The system's default accessible object of a window, as a screen reader in
// another process reads it (AccessibleObjectFromWindow with OBJID_CLIENT, then
// get_accRole and get_accName of CHILDID_SELF), and the built-in Static class.
// - An EDIT has the role of an editable text (ROLE_SYSTEM_TEXT); its text is
//   its value, never its name. Its name is the text of the static text control
//   before it in Z order (GetWindow GW_HWNDPREV), shown or not: on Windows the
//   search ends without a name at a control that is no static and has
//   WS_TABSTOP or WS_GROUP; Wine's takes the first Static before it and stops
//   at nothing. An '&' marking a mnemonic is left out of the name ("&&" is one
//   '&').
// - A Static has the role of static text and its text as its name; any other
//   window is a client area, named by its window text.
// - The Static class keeps its text (WM_NCCREATE, WM_SETTEXT) as any window
//   does; as long as it is not shown it draws nothing, which is all the model
//   needs.
// Documented in: lmc winauto "Providing the Name Property", "How to Use
// Invisible Labels", nf-oleacc-accessibleobjectfromwindow; object roles.
#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

#include "sim/desktop.h"
#include "sim/machine.h"

namespace sim {

using namespace detail;

namespace {

bool isStatic(const Window& w) {
  return w.className.size() == 6 &&
         std::equal(w.className.begin(), w.className.end(), "STATIC", [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == b;
         });
}

std::string withoutMnemonics(const std::string& text) {
  std::string name;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    name += text[i];
  }
  return name;
}

// The name the label before an edit gives it, or "" when it has none.
std::string labelName(const Window& edit) {
  Window* parent = live(edit.parent);
  if (!parent) return {};
  const std::vector<HWND>& siblings = parent->children;
  auto at = std::find(siblings.begin(), siblings.end(), edit.handle);
  while (at != siblings.begin()) {
    --at;
    const Window* w = live(*at);
    if (!w) continue;
    if (isStatic(*w)) return withoutMnemonics(w->text);
    if (!g->options.wine && (w->style & (WS_TABSTOP | WS_GROUP))) return {};
  }
  return {};
}

}  // namespace

Desktop::Accessible Desktop::accessible(HWND hwnd) const {
  Window* w = live(hwnd);
  if (!w) throw std::logic_error("accessible: not a live window");
  if (w->kind == WindowKind::Edit) return {kRoleText, w->isChild() ? labelName(*w) : ""};
  if (isStatic(*w)) return {kRoleStaticText, withoutMnemonics(w->text)};
  return {kRoleClient, w->text};
}

namespace detail {

LRESULT CALLBACK staticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return defWindowProc(hwnd, message, wParam, lParam);
}

}  // namespace detail
}  // namespace sim
